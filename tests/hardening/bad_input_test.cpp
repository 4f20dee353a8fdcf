// Hostile images given to the real binaries: every length up to 16 bytes, the edges of the 4 KB
// boot page in both byte orders, bad magics, a directory, and odd file names. The debugger says
// exactly its failure text and exits 0, or, when the magic passes, enters the loop, where g and
// then ESC held end it with status 0; the tracer exits 1 with the same text, or 0 with its stop
// line. In the sanitized tree every run must also be free of findings.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "debugger_process.h"
#include "support/rom_fixture.h"
#include "support/subprocess.h"

namespace {

// What a user may point the programs at.
enum class target { file, directory, missing };

struct sweep_case {
    std::string name;
    std::vector<uint8_t> bytes; // the file as stored
    target kind = target::file;
    std::string file_name = "rom.z64";
    const char* failure = nullptr; // the loader's text, or nullptr when the image is accepted
};

constexpr const char* not_a_rom = "Not a valid rom-file!";
constexpr const char* cannot_open = "Could not open file\n";

// A full header with an entry address, then boot code that no one wrote: a fixed pseudo-random
// fill, so the run meets whatever instructions, branches and addresses it holds.
std::vector<uint8_t> hostile_image(size_t size) {
    rom_image_fixture image = rom_image_fixture::with_header(0x80000400u, size);
    uint32_t state = 0x2545F491u;
    for (size_t i = 0x40; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image.bytes[i] = static_cast<uint8_t>(state);
    }
    return image.bytes;
}

std::vector<uint8_t> swapped(std::vector<uint8_t> bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// The entry address text of the loading screen, read as the loader reads it (absent bytes are 0).
std::string entry_text(const std::vector<uint8_t>& console_bytes) {
    uint32_t entry = 0;
    for (size_t i = 8; i < 12; ++i)
        entry = (entry << 8) | (i < console_bytes.size() ? console_bytes[i] : 0);
    char text[32];
    std::snprintf(text, sizeof text, "Rom PC is %08X", entry);
    return text;
}

bool enters_debugger(const sweep_case& test) {
    return test.failure == nullptr;
}

std::string rom_argument(const sweep_case& test, const temp_file& file) {
    if (test.kind == target::directory) return file.directory();
    if (test.kind == target::missing) return file.directory() + "/" + test.file_name + ".absent";
    return file.path();
}

// The debugger on its own X server; an accepted image gets g once the loop has begun, then ESC
// as if held until the program ends.
std::string run_debugger(const sweep_case& test, const std::string& rom) {
    x_server server(640, 480);
    if (!server.ready()) return "Xvfb did not start";
    debugger_process program(server, {MIVORA_BINARY, rom});
    if (enters_debugger(test)) {
        std::vector<uint8_t> console = test.bytes;
        if (console.size() >= 2 && console[0] == 0x37) console = swapped(console);
        screen_text entry = {entry_text(console), 0, 70, palette_yellow};
        std::string shown = wait_for_screen(server, {entry});
        if (!shown.empty()) return "the entry address: " + shown + "\n" + program.out() + program.err();
        entry.shown = false;
        std::string gone = wait_for_screen(server, {entry});
        if (!gone.empty()) return "the loading screen: " + gone;
        server.type_key("g");
        if (!escape_until_exit(server, program, 60000)) return "ESC held did not end the debugger";
    } else if (!program.wait_for_exit(30000)) {
        return "the debugger did not end by itself";
    }
    if (program.end_signal() != 0)
        return "the debugger died of signal " + std::to_string(program.end_signal());
    if (program.exit_status() != 0)
        return "the debugger exited with " + std::to_string(program.exit_status());
    std::string out = program.out();
    if (out.compare(0, welcome_text.size(), welcome_text) != 0) return "no welcome line: " + out;
    std::string rest = out.substr(welcome_text.size());
    if (enters_debugger(test)) {
        // A run may also end at an unmapped access before ESC comes, and says where.
        static const std::regex stopped("(Stopped: unmapped access at [0-9A-F]{8}\n)?");
        if (!std::regex_match(rest, stopped)) return "after the debugger: " + rest;
    } else if (rest != test.failure) {
        return "printed \"" + rest + "\" for \"" + test.failure + "\"";
    }
    return "";
}

std::string run_tracer(const sweep_case& test, const std::string& rom) {
    process_result result = run_process({MIVORA_TRACE, "--quiet", "--steps", "100000", rom});
    if (result.signal != 0) return "the tracer died of signal " + std::to_string(result.signal);
    if (test.failure) {
        std::string expected = test.failure;
        if (expected.back() != '\n') expected += '\n';
        if (result.exit_status != 1) return "the tracer exited with " + std::to_string(result.exit_status);
        if (result.err != expected || !result.out.empty()) return "the tracer said \"" + result.err + "\"";
        return "";
    }
    static const std::regex stop_line("(break at [0-9A-F]{8}\n)*stop: [^\n]+\n");
    if (result.exit_status != 0)
        return "the tracer exited with " + std::to_string(result.exit_status) + ": " + result.err;
    if (!std::regex_match(result.out, stop_line) || !result.err.empty())
        return "the tracer printed " + result.out;
    return "";
}

std::string run_case(const sweep_case& test) {
    temp_file file(test.bytes, test.file_name);
    std::string rom = rom_argument(test, file);
    std::string problem = run_debugger(test, rom);
    if (problem.empty()) problem = run_tracer(test, rom);
    return problem;
}

// Each case is a test of its own, so that CTest runs them side by side: every accepted image
// waits out the three-second entry-address pause.
class BadInputSweep : public ::testing::TestWithParam<sweep_case> {
  protected:
    void SetUp() override {
        if (std::system("command -v Xvfb xdotool xwd xwdtopnm >/dev/null 2>&1") != 0)
            GTEST_FAIL() << "needs Xvfb, xdotool, xwd and netpbm (scripts/setup installs them)";
    }
};

void PrintTo(const sweep_case& test, std::ostream* out) {
    *out << test.name;
}

TEST_P(BadInputSweep, EndsAsSpecified) {
    EXPECT_EQ(run_case(GetParam()), "");
}

std::string case_name(const ::testing::TestParamInfo<sweep_case>& info) {
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::vector<sweep_case> every_short_length() {
    const std::vector<uint8_t> header = rom_image_fixture::with_header(0x80000400u, 16).bytes;
    std::vector<sweep_case> cases;
    for (size_t length = 0; length <= 16; ++length) {
        sweep_case test{"length " + std::to_string(length), {header.begin(), header.begin() + length}};
        // Shorter than the magic: it reads as 0 (or 0x8000), which is no magic.
        if (length < 2) test.failure = not_a_rom;
        cases.push_back(test);
    }
    return cases;
}

std::vector<sweep_case> edges_of_the_boot_page() {
    return {{"4095 bytes", hostile_image(4095)},
            {"4096 bytes", hostile_image(4096)},
            {"4097 bytes", hostile_image(4097)},
            {"4095 bytes swapped", swapped(hostile_image(4095))},
            {"17 bytes swapped", swapped(hostile_image(17))}};
}

std::vector<sweep_case> bad_magics_a_directory_and_odd_names() {
    const std::vector<uint8_t> valid = rom_image_fixture::with_header(0x80000400u, 4096).bytes;
    auto with_magic = [&](uint8_t first, uint8_t second) {
        std::vector<uint8_t> bytes = valid;
        bytes[0] = first;
        bytes[1] = second;
        return bytes;
    };
    return {
        {"other order", {0x12, 0x40, 0x80, 0x37, 0, 0, 0, 0, 0, 0, 0, 0}, target::file, "rom.z64", not_a_rom},
        {"magic 80 80", with_magic(0x80, 0x80), target::file, "rom.z64", not_a_rom},
        {"magic 37 37", with_magic(0x37, 0x37), target::file, "rom.z64", not_a_rom},
        {"magic 40 12", with_magic(0x40, 0x12), target::file, "rom.z64", not_a_rom},
        {"magic FF FF", with_magic(0xFF, 0xFF), target::file, "rom.z64", not_a_rom},
        // fopen succeeds on a directory; its first read fails, so the magic reads as 0.
        {"a directory", {}, target::directory, "rom.z64", not_a_rom},
        {"spaces and non-ASCII", valid, target::file, "my r\xC3\xB6m \xE6\x97\xA5\xE6\x9C\xAC.z64"},
        {"missing, spaces and non-ASCII", {}, target::missing, "n\xC3\xA4 me.v64", cannot_open},
    };
}

INSTANTIATE_TEST_SUITE_P(ShortLengths, BadInputSweep, ::testing::ValuesIn(every_short_length()), case_name);
INSTANTIATE_TEST_SUITE_P(BootPage, BadInputSweep, ::testing::ValuesIn(edges_of_the_boot_page()), case_name);
INSTANTIATE_TEST_SUITE_P(MagicsAndNames, BadInputSweep,
                         ::testing::ValuesIn(bad_magics_a_directory_and_odd_names()), case_name);

} // namespace
