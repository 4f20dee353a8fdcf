// The Debian package as a user receives it: CPack builds it from this build tree, dpkg-deb
// unpacks it into a temporary folder, and the unpacked programs run from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace {

namespace fs = std::filesystem;

const char* const installed_programs[] = {"mivora", "mivora-trace", "mivora-disasm"};

// run_process takes a path; the Debian tools are looked up on PATH as a shell would.
std::string on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        if (fs::exists(candidate)) return candidate.string();
        start = end + 1;
    }
    return program;
}

// One package per test process, built into a folder that goes away with the process.
struct built_package {
    fs::path folder;
    fs::path deb;
    fs::path root; // the unpacked tree: root / "usr/bin/mivora" ...
    std::string build_log;

    built_package() {
        std::string pattern = (fs::temp_directory_path() / "mivora-package-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        root = folder / "root";
        process_result cpack = run_process(
            {MIVORA_CPACK, "--config", MIVORA_BUILD_DIR "/CPackConfig.cmake", "-B", folder.string()},
            {.input = "", .environment = {}, .directory = "", .timeout_seconds = 120});
        build_log = cpack.out + cpack.err;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".deb") deb = entry.path();
        if (!deb.empty()) run_process({on_path("dpkg-deb"), "-x", deb.string(), root.string()});
    }
    ~built_package() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const built_package& package() {
    static const built_package built;
    return built;
}

std::string control_field(const char* field) {
    return run_process({on_path("dpkg-deb"), "-f", package().deb.string(), field}).out;
}

TEST(DebianPackage, IsNamedForDebianAndDependsOnTheAllegroRuntimeOnly) {
    ASSERT_FALSE(package().deb.empty()) << package().build_log;
    EXPECT_EQ(package().deb.filename().string(), "mivora_" MIVORA_VERSION "_amd64.deb");
    std::string depends = control_field("Depends");
    EXPECT_NE(depends.find("liballegro4.4"), std::string::npos) << depends;
    EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;
    EXPECT_EQ(control_field("Version"), MIVORA_VERSION "\n");
}

// Every program in bin/ answers --version and has a man page that names it and renders cleanly.
TEST(DebianPackage, EveryProgramHasItsManPage) {
    ASSERT_FALSE(package().deb.empty()) << package().build_log;
    std::vector<std::string> programs;
    for (const fs::directory_entry& entry : fs::directory_iterator(package().root / "usr/bin"))
        programs.push_back(entry.path().filename().string());
    for (const char* expected : installed_programs)
        EXPECT_NE(std::find(programs.begin(), programs.end(), expected), programs.end()) << expected;

    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        process_result version = run_process({(package().root / "usr/bin" / program).string(), "--version"});
        EXPECT_EQ(version.out, program + " " MIVORA_VERSION "\n");
        EXPECT_EQ(version.exit_status, 0);

        fs::path page = package().root / "usr/share/man/man1" / (program + ".1.gz");
        ASSERT_TRUE(fs::exists(page));
        process_result name = run_process({on_path("lexgrog"), page.string()});
        EXPECT_NE(name.out.find(": \"" + program + " - "), std::string::npos) << name.out;
        // -ww turns on every warning: a roff mistake in a page shows up here.
        process_result render =
            run_process({on_path("sh"), "-c", "zcat \"$0\" | groff -man -Tutf8 -ww -z", page.string()});
        EXPECT_EQ(render.err, "");
        EXPECT_EQ(render.exit_status, 0);

        // Every option the usage names is documented in the page (roff spells - as \-).
        std::string source = run_process({on_path("zcat"), page.string()}).out;
        for (size_t at = 0; (at = source.find("\\-", at)) != std::string::npos;)
            source.replace(at, 2, "-");
        std::string usage = run_process({(package().root / "usr/bin" / program).string(), "--help"}).out;
        for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
            size_t end = usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
            std::string option = usage.substr(at, end - at);
            EXPECT_NE(source.find(option), std::string::npos) << option << " is not in the man page";
        }
    }
}

TEST(DebianPackage, UnpackedTracerRunsTheUnpackedDemoImage) {
    ASSERT_FALSE(package().deb.empty()) << package().build_log;
    for (const char* image : {"demo.z64", "demo.v64"}) {
        SCOPED_TRACE(image);
        process_result run = run_process({(package().root / "usr/bin/mivora-trace").string(), "--quiet",
                                          (package().root / "usr/share/mivora" / image).string()});
        EXPECT_EQ(run.out, "break at A400009C\nstop: unknown opcode SYSCALL at A40000A0\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_status, 0);
    }
}

} // namespace
