// motion_tools._runs: the firmware's runs in this process, for the Python package around it.
// Tables of events come as numpy record arrays, one row per event; a run's recording stays
// with the run, so that expectations can be checked against it afterwards.
#include "recording.h"
#include "runs.h"
#include "tools/command_names.h"
#include "tools/errors.h"
#include "tools/run_inputs.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace py = pybind11;

namespace motion_py {
namespace {

struct I2cRow {
    int64_t time_ns;
    uint8_t kind; // 0 start, 1 repeated start, 2 byte, 3 stop
    uint8_t value;
    uint8_t ack;
    uint64_t scl_period_ps;
};

template <typename Row> py::array_t<Row> table(const std::vector<Row>& rows) {
    py::array_t<Row> array(static_cast<py::ssize_t>(rows.size()));
    std::copy(rows.begin(), rows.end(), array.mutable_data());
    return array;
}

py::array_t<I2cRow> bus_table(const Recording& recording) {
    std::vector<I2cRow> rows;
    rows.reserve(recording.bus().size());
    for (const trace::I2cEvent& event : recording.bus()) {
        rows.push_back({event.time, static_cast<uint8_t>(event.kind), event.value,
                        static_cast<uint8_t>(event.ack ? 1 : 0), event.scl_period});
    }
    return table(rows);
}

py::list marks(const std::vector<Mark>& rows) {
    py::list list;
    for (const Mark& mark : rows) {
        list.append(py::make_tuple(mark.time_ns, mark.what));
    }
    return list;
}

py::list clipping(const tools::RunReport& report) {
    py::list list;
    for (const devices::Mpu6050::Clipping& span : report.clipping) {
        list.append(py::make_tuple(std::string(1, span.axis), span.from, span.to));
    }
    return list;
}

py::list log_rows(const Recording& recording) {
    py::list list;
    for (const LogRow& row : recording.log_rows()) {
        const py::object value =
            std::visit([](const auto& held) -> py::object { return py::cast(held); }, row.value);
        list.append(py::make_tuple(row.time_ns, row.signal, value));
    }
    return list;
}

Run run_released(Board board, const std::vector<std::string>& args,
                 const std::optional<std::string>& csv, const std::string& name) {
    const py::gil_scoped_release released;
    return run_firmware(board, args, {.csv = csv, .name = name});
}

} // namespace
} // namespace motion_py

PYBIND11_MODULE(_runs, m) {
    using namespace motion_py;
    m.doc() = "The motion transmitter's firmware run in this process: on the simulated board or "
              "the emulated one.";
    py::register_exception<tools::InputError>(m, "InputError", PyExc_ValueError);
    py::register_exception<tools::WriteError>(m, "WriteError", PyExc_OSError);
    PYBIND11_NUMPY_DTYPE(ByteRow, time_ns, value, bit_period_ps, gx, gy, gz, newzval, newyval,
                         movFB, movLR, BV);
    PYBIND11_NUMPY_DTYPE(LevelRow, time_ns, level);
    PYBIND11_NUMPY_DTYPE(BandRow, time_ns, min_z, max_z, min_y, max_y);
    PYBIND11_NUMPY_DTYPE(I2cRow, time_ns, kind, value, ack, scl_period_ps);
    py::dict commands;
    for (unsigned byte = 0; tools::is_command(static_cast<uint8_t>(byte)); ++byte) {
        commands[py::str(tools::command_name(static_cast<uint8_t>(byte)))] = byte;
    }
    m.attr("COMMANDS") = commands;
    m.attr("AFTER_LAST_ROW_S") = tools::AFTER_LAST_ROW_S;
    m.attr("BUILT_IN_DURATION_S") = tools::BUILT_IN_DURATION_S;

    py::class_<Recording, std::shared_ptr<Recording>>(m, "Recording")
        .def("bytes", [](const Recording& r) { return table(r.bytes()); })
        .def("pa8", [](const Recording& r) { return table(r.pa8_levels()); })
        .def("bands", [](const Recording& r) { return table(r.bands()); })
        .def("i2c", &bus_table)
        .def("halts", [](const Recording& r) { return marks(r.halts()); })
        .def("resets", [](const Recording& r) { return marks(r.resets()); })
        .def("log_rows", &log_rows)
        .def_property_readonly("end_ns", &Recording::end_time);

    py::class_<Verdict::Result>(m, "Result")
        .def_readonly("expectation", &Verdict::Result::expectation)
        .def_readonly("held", &Verdict::Result::held)
        .def_readonly("why", &Verdict::Result::why)
        .def_readonly("events", &Verdict::Result::events);
    py::class_<Verdict>(m, "Verdict")
        .def_readonly("held", &Verdict::held)
        .def_readonly("text", &Verdict::text)
        .def_readonly("results", &Verdict::results);

    py::class_<Run>(m, "Run")
        .def_property_readonly("end_ns", [](const Run& run) { return run.report.time; })
        .def_property_readonly("halted_in", [](const Run& run) { return run.report.halted_in; })
        .def_property_readonly("warnings", [](const Run& run) { return run.report.warnings; })
        .def_property_readonly("not_shown", [](const Run& run) { return run.report.not_shown; })
        .def_property_readonly("clipping", [](const Run& run) { return clipping(run.report); })
        .def_readonly("summary", &Run::summary)
        .def_property_readonly("recording", [](const Run& run) {
            return std::const_pointer_cast<Recording>(run.recording);
        });

    struct Runner {
        const char* name;
        Board board;
        const char* doc;
    };
    for (const Runner& runner :
         {Runner{"run_sim", Board::Simulated,
                 "A run on the simulated board: motion-sim's arguments, and the scenario's text "
                 "unless they name its file."},
          Runner{"run_board", Board::Emulated,
                 "A run of an image on the emulated board: board-emu's arguments, and the "
                 "scenario's text unless they name its file."}}) {
        m.def(
            runner.name,
            [board = runner.board](const std::vector<std::string>& args,
                                   const std::optional<std::string>& csv, const std::string& name) {
                return run_released(board, args, csv, name);
            },
            py::arg("args"), py::arg("csv") = py::none(), py::arg("name") = "scenario", runner.doc);
    }
    m.def("check", &check, py::arg("recording"), py::arg("text"),
          "The expectations in `text` checked against a recording.");
    m.def("check_file", &check_file, py::arg("recording"), py::arg("file"),
          "The expectations in a file checked against a recording.");
    m.def("check_log", &check_log, py::arg("recording"), py::arg("file"),
          py::arg("tolerance_us") = 0, "A recording against a stored event log.");
}
