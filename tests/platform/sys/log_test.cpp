// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "platform/helpers.h"
#include "platform/sys/log.h"

namespace {

// Runs body in an empty folder of its own as the current directory, with
// ZAMORAX_LOG set to value (nullptr: unset); the names found there after.
std::set<std::string> filesAfter(const char* value, void (*body)())
{
    char tmpl[] = "/tmp/zamlogdir-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::filesystem::path before = std::filesystem::current_path();
    // Must come before body runs: a relative log name such as here.log is resolved against the
    // current directory and so lands in dir.
    std::filesystem::current_path(dir);
    if (value)
        setenv("ZAMORAX_LOG", value, 1);
    else
        unsetenv("ZAMORAX_LOG");
    body();
    unsetenv("ZAMORAX_LOG");
    // Leaves the folder before it is removed, so the process does not stay in a directory that is
    // gone.
    std::filesystem::current_path(before);
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    std::filesystem::remove_all(dir);
    return names;
}

// The body given to filesAfter: it starts the log and writes through both kinds of call, so a file
// opened by any of them would be found.
void startAndLog()
{
    logStart("zamorax");
    logLine("dos", "open X error 2");
    logIndexUpdate("/x", "written");
}

}  // namespace

TEST(Log, EachLineHasTheTimeThePidTheProgramAndTheCategory)
{
    TestLog log("lha");
    // The log stamps by CLOCK_REALTIME; time() may read a coarser clock
    // that is still in the second before.
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        return t.tv_sec;
    };
    // Whole seconds taken before and after the writes enclose the stamp, whose milliseconds are
    // matched below but not captured.
    time_t before = now();
    logLine("error", "X.LZH: cannot create");
    logIndexUpdate("/home/a b/docs", "3 titles written");
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // Groups 1 to 6 are the date and time, 7 the process id, 8 the category with its text.
    std::regex form(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.\d{3} (\d+) lha (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, form)) << lines[0];
    tm local{};
    // tm counts years from 1900 and months from 0, so 1998-03 would become 98 and 2.
    local.tm_year = std::stoi(m[1]) - 1900;
    local.tm_mon = std::stoi(m[2]) - 1;
    local.tm_mday = std::stoi(m[3]);
    local.tm_hour = std::stoi(m[4]);
    local.tm_min = std::stoi(m[5]);
    local.tm_sec = std::stoi(m[6]);
    // Lets mktime find out whether summer time applies; a fixed 0 would put the result an hour off
    // in summer.
    local.tm_isdst = -1;
    time_t stamped = mktime(&local);  // read back as local time
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, now());
    EXPECT_EQ(std::stol(m[7]), static_cast<long>(getpid()));
    EXPECT_EQ(m[8], "error X.LZH: cannot create");
    EXPECT_EQ(log.events()[1], "index \"/home/a b/docs\" 3 titles written");
}

TEST(Log, ALineStaysOneLine)
{
    TestLog log;
    // Three of the six bytes are control characters, and each must come out as \x with two hex
    // digits; a raw newline would start a second line.
    logLine("key", std::string("a\nb\rc\x7f", 6));
    EXPECT_EQ(log.events(), std::vector<std::string>{"key a\\x0Ab\\x0Dc\\x7F"});
}

TEST(Log, WordsAreEscapedAndQuotedWhereNeeded)
{
    // Escaping and quoting are separate: a blank, a quote or an empty word brings quotes, while a
    // backslash or a control byte is escaped without them.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"REPORT.JSW", "REPORT.JSW"},
        {"", "\"\""},
        {"Long Name.jsw", "\"Long Name.jsw\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"\x1b[99~", "\\x1B[99~"},
        {"a\\b", "a\\\\b"},
        {utf8(u8"題名"), utf8(u8"題名")},
        {"\xff\xfe", "\\xFF\\xFE"},          // no UTF-8
        {"\xc2\x85", "\\xC2\\x85"},          // a C1 control
        {"\xe9\xa1", "\\xE9\\xA1"},          // a character cut short
    };
    for (const Case& c : cases)
        EXPECT_EQ(logWord(c.in), c.out) << c.in;
    EXPECT_EQ(logSjisWord("\x91\xe8\x96\xbc.JSW"), utf8(u8"題名.JSW"));
    EXPECT_EQ(logSjisWord("A:\\\x81"), "A:\\\\\\x81");  // a lead byte alone
}

TEST(Log, HostErrorsByNameAndDescription)
{
    EXPECT_EQ(logErrno(EACCES), "EACCES (Permission denied)");
    EXPECT_EQ(logErrno(ENOSPC), "ENOSPC (No space left on device)");
    EXPECT_EQ(logErrno(99999), "errno 99999");
}

TEST(Log, NothingIsOpenedWithoutTheVariable)
{
    // The cast gives both values the type const char*, without which the braced list has no single
    // element type.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_TRUE(filesAfter(value, startAndLog).empty()) << (value ? "empty" : "unset");
        EXPECT_FALSE(logOn());
    }
    // The same steps with the variable do write (the check above can see a file).
    EXPECT_EQ(filesAfter("here.log", startAndLog), std::set<std::string>{"here.log"});
    // filesAfter puts back only the variable and the directory, so the log opened by the last run
    // is dealt with here.
    logOpen(nullptr, nullptr);
}

TEST(Log, AFileThatCannotBeOpenedIsSaidOnceAndNothingIsLogged)
{
    setenv("ZAMORAX_LOG", "/nonexistent-zam/log", 1);
    // Capturing spans both calls, so the exact comparison also shows that logLine adds no second
    // message.
    testing::internal::CaptureStderr();
    logStart("zamorax");
    logLine("dos", "open X error 2");
    std::string said = testing::internal::GetCapturedStderr();
    unsetenv("ZAMORAX_LOG");
    EXPECT_EQ(said, "zamorax: ZAMORAX_LOG: /nonexistent-zam/log: No such file or directory (nothing is logged)\n");
    EXPECT_FALSE(logOn());
}

TEST(Log, LinesOfProcessesWritingAtOnceDoNotMix)
{
    TestLog log;
    // 4 children with 2000 lines each must give exactly 8000 lines; the 300-byte filler makes each
    // long enough for a mix to show.
    constexpr int Children = 4, Lines = 2000;
    const std::string filler(300, 'x');
    std::vector<pid_t> pids;
    for (int c = 0; c < Children; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < Lines; ++i)
                logLine("run", std::to_string(c) + ' ' + filler + ' ' + std::to_string(i));
            // Ends the child without running destructors or exit handlers, so its copies of log
            // and of the test framework do nothing on the way out.
            _exit(0);
        }
        pids.push_back(pid);
    }
    // The lines are complete only once every child has ended; reading earlier could find fewer
    // than 8000.
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(Children * Lines));
    std::regex form(R"(\S+ \d+ zamorax run \d x{300} \d+)");
    for (const std::string& line : lines)
        ASSERT_TRUE(std::regex_match(line, form)) << line;
}
