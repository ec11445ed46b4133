"""The bring-up mistakes a firmware engineer makes one at a time: each row is one change to the
firmware's own sources, what a real board shows with it, and the warnings both runners give for
it, word for word.

    mistakes.py --list     prints each row's name and the source file it changes
"""
from dataclasses import dataclass
import sys


@dataclass(frozen=True)
class Mistake:
    name: str
    file: str  # under Core/Src
    within: str  # the change is made after the first place this text stands
    before: str  # the text as the sources have it, replaced once
    after: str
    # What the board shows: "halt" (stopped in Error_Handler), "calibration line dead" (PA8 never
    # driven), "sensor silent" (nothing on the sensor bus), "sensor unanswered" (addressed, never
    # acknowledging), "radio silent" (no byte on the radio line), "runs" (bytes sent, sensor
    # configured).
    board: str
    says: tuple[str, ...]  # the warnings, in full and in order


MSP = "stm32l4xx_hal_msp.cpp"
UART_HOOK = "void HAL_UART_MspInit("
I2C_HOOK = "void HAL_I2C_MspInit("
MAIN = "main.cpp"
GPIO_INIT = "static void MX_GPIO_Init() {"
CLOCK_CONFIG = "void SystemClock_Config(void) {"
MAIN_FUNCTION = "int main() {"
I2C_TIMING = "static constexpr uint32_t I2C1_TIMING"
UART_BAUD = "static constexpr uint32_t USART2_BAUD"
I2C_INIT = "static void MX_I2C1_Init() {"

MISTAKES = [
    Mistake("uart_pins_af4", MSP, UART_HOOK, "GPIO_AF7_USART2", "GPIO_AF4_I2C1", "radio silent",
            ("radio line idle: USART2 TX is not routed to PA2 (PA2 is AF4, not AF7)",)),
    Mistake("uart_pins_outputs", MSP, UART_HOOK, "GPIO_MODE_AF_PP", "GPIO_MODE_OUTPUT_PP",
            "radio silent",
            ("radio line idle: USART2 TX is not routed to PA2 (PA2 is an output, not AF7)",)),
    Mistake("i2c_pins_af7", MSP, I2C_HOOK, "GPIO_AF4_I2C1", "GPIO_AF7_USART2", "sensor silent",
            ("sensor bus idle: I2C1 SCL is not routed to PA9 (PA9 is AF7, not AF4)",
             "sensor bus idle: I2C1 SDA is not routed to PA10 (PA10 is AF7, not AF4)")),
    Mistake("i2c_pins_not_set", MSP, I2C_HOOK, "HAL_GPIO_Init(GPIOA, &GPIO_InitStruct);", "",
            "sensor silent",
            ("sensor bus idle: I2C1 SCL is not routed to PA9 (PA9 is analog, not AF4)",
             "sensor bus idle: I2C1 SDA is not routed to PA10 (PA10 is analog, not AF4)")),
    Mistake("i2c_pins_push_pull", MSP, I2C_HOOK, "GPIO_MODE_AF_OD", "GPIO_MODE_AF_PP", "runs",
            ("I2C1 SCL on PA9 is push-pull: a bus line must be open drain",
             "I2C1 SDA on PA10 is push-pull: a bus line must be open drain")),
    Mistake("no_i2c1_clock", MSP, I2C_HOOK, "__HAL_RCC_I2C1_CLK_ENABLE();", "", "sensor silent",
            ("I2C1 accessed while its bus clock is off (RCC APB1ENR1 bit 21)",)),
    Mistake("no_usart2_clock", MSP, UART_HOOK, "__HAL_RCC_USART2_CLK_ENABLE();", "", "halt",
            ("USART2 accessed while its bus clock is off (RCC APB1ENR1 bit 17)",)),
    Mistake("no_gpioa_clock_for_pa8", MAIN, GPIO_INIT, "__HAL_RCC_GPIOA_CLK_ENABLE();", "",
            "calibration line dead", ("GPIOA accessed while its bus clock is off (RCC AHB2ENR bit 0)",)),
    # Clocks outside the chip's limits: outside its ratings, named, and run on.
    Mistake("range2_at_80mhz", MAIN, CLOCK_CONFIG, "PWR_REGULATOR_VOLTAGE_SCALE1",
            "PWR_REGULATOR_VOLTAGE_SCALE2", "runs",
            ("SYSCLK 80 MHz in regulator Range 2, which allows at most 26 MHz",)),
    Mistake("zero_wait_states", MAIN, CLOCK_CONFIG, "FLASH_LATENCY_4", "FLASH_LATENCY_0", "runs",
            ("HCLK 80 MHz in Range 1 needs 4 flash wait states, ACR has 0",)),
    Mistake("wait_states_lowered_later", MAIN, MAIN_FUNCTION, "SystemClock_Config();",
            "SystemClock_Config();\n    __HAL_FLASH_SET_LATENCY(FLASH_LATENCY_1);", "runs",
            ("HCLK 80 MHz in Range 1 needs 4 flash wait states, ACR has 1",)),
    Mistake("pll_n_86", MAIN, CLOCK_CONFIG, "PLL.PLLN = 40;", "PLL.PLLN = 86;", "runs",
            ("main PLL R output 172 MHz above 80 MHz",)),
    # PLLSAI1 shares the main PLL's M: the USB hook's M of 1 no longer matches, and the HAL
    # refuses it.
    Mistake("pll_m_2", MAIN, CLOCK_CONFIG, "PLL.PLLM = 1;", "PLL.PLLM = 2;", "halt",
            ("main PLL input 2 MHz outside 4..16 MHz",)),
    # Buses faster than their peers allow.
    Mistake("i2c_at_1mhz", MAIN, I2C_TIMING, "0x10909CEC", "0x00002027", "runs",
            ("I2C1 SCL 941 kHz above the MPU-6050's 400 kHz",)),
    # 400 kHz, but SCL low for 1.275 us.
    Mistake("i2c_fast_mode_low_too_short", MAIN, I2C_TIMING, "0x10909CEC", "0x00005B5F", "runs",
            ("I2C1 SCL low 1.27 us, Fast mode needs at least 1.3 us",)),
    Mistake("i2c_10_bit_addressing", MAIN, I2C_INIT, "I2C_ADDRESSINGMODE_7BIT",
            "I2C_ADDRESSINGMODE_10BIT", "sensor unanswered",
            ("I2C1 addresses in 10-bit mode: the MPU-6050 answers only its 7-bit address 0x68",)),
    Mistake("uart_at_10000_baud", MAIN, UART_BAUD, "9600", "10000", "runs",
            ("USART2 at 10000 baud, 4.2 % from the radio's 9600: a receiver tolerates about "
             "3.75 %",)),
]


def by_name(name):
    for mistake in MISTAKES:
        if mistake.name == name:
            return mistake
    raise KeyError(f"no bring-up mistake named {name}")


def apply(mistake, text):
    """The source text with the mistake made; ValueError where the sources no longer hold the
    text the row changes, so that the table cannot drift from them unnoticed."""
    anchor = text.find(mistake.within)
    if anchor < 0:
        raise ValueError(f"{mistake.name}: {mistake.file} has no '{mistake.within}'")
    at = text.find(mistake.before, anchor)
    if at < 0:
        raise ValueError(f"{mistake.name}: no '{mistake.before}' after '{mistake.within}'")
    return text[:at] + mistake.after + text[at + len(mistake.before):]


if __name__ == "__main__":
    if sys.argv[1:] != ["--list"]:
        sys.exit(__doc__)
    for row in MISTAKES:
        print(row.name, row.file)
