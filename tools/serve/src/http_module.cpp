#include "serve/http_module.h"

#include "tools/errors.h"

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <dlfcn.h>

namespace serve {
namespace {

std::filesystem::path module_path() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw tools::WriteError(fmt::format("cannot serve the page: cannot find the tool's own "
                                            "folder (/proc/self/exe: {})",
                                            error.message()));
    }
    return self.parent_path() / SERVE_HTTP_MODULE_FILE;
}

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& why) {
    throw tools::WriteError(
        fmt::format("cannot serve the page: its server module {}: {}", path.string(), why));
}

const http::Module& load() {
    const std::filesystem::path path = module_path();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        refuse(path, dlerror());
    }
    const auto* module = static_cast<const http::Module*>(dlsym(handle, http::MODULE_SYMBOL));
    std::string why;
    if (module == nullptr) {
        why = dlerror();
    } else if (module->version != http::INTERFACE_VERSION) {
        why = fmt::format("built for interface version {}, the tool's is {}: a stale module, "
                          "build the tools again",
                          module->version, http::INTERFACE_VERSION);
    } else {
        return *module;
    }
    dlclose(handle);
    refuse(path, why);
}

} // namespace

std::unique_ptr<http::Server> make_http_server(http::Routes routes, const http::Limits& limits) {
    static const http::Module& module = load();
    return module.make(std::move(routes), limits);
}

} // namespace serve
