// SPDX-License-Identifier: GPL-3.0-or-later
// The Mozc engine, through mozc_emacs_helper: a child process that takes one
// S-expression a line on its standard input, (ID SendKey SESSION KEY...),
// passes it to mozc_server and answers with one line, the server's output
// as an association list. The reading is given whole as the text of one key,
// SPACE converts, ← → move between segments, SHIFT+← → resize one, ↓ steps
// through a segment's candidates and RETURN commits (Mozc learns from it,
// under ~/.config/mozc in the user's home). A helper that does not answer in
// time is ended and the engine stops answering. mozc_server does not run as
// root.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/input/engine.h"
#include "platform/programs/host_run.h"

namespace {

constexpr char Helper[] = "mozc_emacs_helper";
constexpr char Server[] = "/usr/lib/mozc/mozc_server";
constexpr int StartLimitMs = 5000;   // the first key starts mozc_server
constexpr int AnswerLimitMs = 1000;
constexpr int MaxSteps = 64;         // resize steps toward one segment's length

// ---- The helper's S-expressions ---------------------------------------------

struct Sx {
    bool list = false;
    bool string = false;
    std::string text;      // an atom's or a string's text
    std::vector<Sx> items;  // a list's
};

// One expression from s at i (lists, strings, atoms; "." stays an atom).
Sx parse(const std::string& s, size_t& i)
{
    Sx out;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    if (i >= s.size())
        return out;
    if (s[i] == '(') {
        out.list = true;
        ++i;
        for (;;) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
                ++i;
            if (i >= s.size())
                return out;
            if (s[i] == ')') {
                ++i;
                return out;
            }
            out.items.push_back(parse(s, i));
        }
    }
    if (s[i] == '"') {
        out.string = true;
        for (++i; i < s.size() && s[i] != '"'; ++i) {
            if (s[i] == '\\' && i + 1 < s.size())
                ++i;
            out.text += s[i];
        }
        ++i;
        return out;
    }
    while (i < s.size() && s[i] != '(' && s[i] != ')' && s[i] != '"' &&
           !std::isspace(static_cast<unsigned char>(s[i])))
        out.text += s[i++];
    return out;
}

// The value under key in an association list: (key . value) gives value,
// (key a b ...) the list of a, b, ...; nullptr when missing.
const Sx* field(const Sx* alist, const char* key, Sx& scratch)
{
    if (alist == nullptr || !alist->list)
        return nullptr;
    for (const Sx& item : alist->items) {
        if (!item.list || item.items.empty() || item.items[0].list || item.items[0].text != key)
            continue;
        if (item.items.size() == 3 && item.items[1].text == ".")
            return &item.items[2];
        scratch = Sx{};
        scratch.list = true;
        scratch.items.assign(item.items.begin() + 1, item.items.end());
        return &scratch;
    }
    return nullptr;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

long long nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// ---- The engine ----------------------------------------------------------------

struct MozcSegment {
    std::u32string reading, value;
};

class MozcEngine : public Engine {
public:
    MozcEngine(pid_t p, int f) : pid(p), fd(f) {}
    ~MozcEngine() override { stop(); }
    const char* name() const override { return "mozc"; }
    bool answering() const override { return fd >= 0; }

    // The greeting, the session and a first key (which starts the server).
    bool start(std::string& why)
    {
        std::string line;
        Sx reply;
        if (!readLine(line, StartLimitMs)) {
            why = "mozc_emacs_helper did not answer";
            return false;
        }
        if (!ask("CreateSession", reply, AnswerLimitMs)) {
            why = "mozc_emacs_helper gave no session";
            return false;
        }
        Sx scratch;
        const Sx* id = field(&reply, "emacs-session-id", scratch);
        if (id == nullptr) {
            why = "mozc_emacs_helper gave no session";
            return false;
        }
        session = id->text;
        if (!key("escape", reply, StartLimitMs) || field(&reply, "output", scratch) == nullptr) {
            why = "mozc_server did not answer";
            stop();
            return false;
        }
        return true;
    }

    bool convert(const std::u32string& reading, const std::vector<size_t>& fixed,
                 std::vector<EngineSegment>& out) override
    {
        out.clear();
        Sx reply;
        if (!clear() || !key("97 " + quoted(engineUtf8(reading)), reply) || !key("space", reply))
            return false;
        composing = true;
        focus = 0;
        if (!readPreedit(reply))
            return false;
        for (size_t i = 0; i < fixed.size() && i < segments.size(); ++i) {
            if (!moveFocus(i, reply))
                return false;
            for (int step = 0; step < MaxSteps && i < segments.size() && segments[i].reading.size() != fixed[i]; ++step) {
                size_t before = segments[i].reading.size();
                if (!key(before > fixed[i] ? "left shift" : "right shift", reply) || !readPreedit(reply))
                    return false;
                if (segments[i].reading.size() == before)
                    break;
            }
        }
        for (size_t i = 0; i < segments.size(); ++i) {
            EngineSegment seg;
            seg.reading = segments[i].reading;
            seg.candidates.push_back(segments[i].value);
            seg.complete = false;
            out.push_back(std::move(seg));
        }
        // The focused segment's list came with the last answer.
        if (focus < out.size() && readCandidates(reply, out[focus].candidates))
            out[focus].complete = true;
        return true;
    }

    bool candidates(size_t index, EngineSegment& seg) override
    {
        Sx reply;
        if (!moveFocus(index, reply))
            return false;
        return readCandidates(reply, seg.candidates);
    }

    void commit(const std::vector<int>& chosen) override
    {
        if (!composing)
            return;
        Sx reply;
        for (size_t i = 0; i < chosen.size() && i < segments.size(); ++i) {
            if (chosen[i] <= 0)
                continue;
            if (!moveFocus(i, reply))
                return;
            for (int step = 0; step < chosen[i]; ++step)
                if (!key("down", reply))
                    return;
        }
        if (key("enter", reply))
            composing = false;
    }

    void cancel() override { clear(); }

private:
    // No composition left in the session.
    bool clear()
    {
        Sx reply, scratch;
        for (int i = 0; composing && i < 3; ++i) {
            if (!key("escape", reply))
                return false;
            const Sx* output = field(&reply, "output", scratch);
            Sx s2;
            composing = field(output, "preedit", s2) != nullptr;
        }
        composing = false;
        return true;
    }

    bool moveFocus(size_t to, Sx& reply)
    {
        while (focus != to) {
            bool right = focus < to;
            if (!key(right ? "right" : "left", reply))
                return false;
            focus += right ? 1 : -1;
        }
        if (to < segments.size() && reply.items.empty())
            return key("down", reply) && key("up", reply);  // an answer with the list
        return true;
    }

    // The segments and the focused one from an answer.
    bool readPreedit(const Sx& reply)
    {
        Sx s1, s2, s3;
        const Sx* output = field(&reply, "output", s1);
        const Sx* preedit = field(output, "preedit", s2);
        const Sx* list = field(preedit, "segment", s3);
        if (list == nullptr)
            return false;
        segments.clear();
        for (const Sx& seg : list->items) {
            Sx a, b, c;
            const Sx* value = field(&seg, "value", a);
            const Sx* keyText = field(&seg, "key", b);
            const Sx* annotation = field(&seg, "annotation", c);
            if (value == nullptr || keyText == nullptr)
                return false;
            if (annotation != nullptr && annotation->text == "highlight")
                focus = segments.size();
            segments.push_back(MozcSegment{engineUtf32(keyText->text.c_str()), engineUtf32(value->text.c_str())});
        }
        return !segments.empty();
    }

    bool readCandidates(const Sx& reply, std::vector<std::u32string>& out)
    {
        Sx s1, s2, s3;
        const Sx* output = field(&reply, "output", s1);
        const Sx* words = field(output, "all-candidate-words", s2);
        const Sx* list = field(words, "candidates", s3);
        if (list == nullptr || list->items.empty())
            return false;
        out.clear();
        for (const Sx& c : list->items) {
            Sx a;
            const Sx* value = field(&c, "value", a);
            if (value != nullptr)
                out.push_back(engineUtf32(value->text.c_str()));
        }
        return !out.empty();
    }

    bool key(const std::string& keys, Sx& reply, int limitMs = AnswerLimitMs)
    {
        return ask("SendKey " + session + " " + keys, reply, limitMs);
    }

    bool ask(const std::string& command, Sx& reply, int limitMs)
    {
        if (fd < 0)
            return false;
        std::string line = "(" + std::to_string(++event) + " " + command + ")\n";
        for (size_t done = 0; done < line.size();) {
            ssize_t n = send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                stop();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        std::string answer;
        if (!readLine(answer, limitMs))
            return false;
        size_t at = 0;
        reply = parse(answer, at);
        return reply.list;
    }

    bool readLine(std::string& line, int limitMs)
    {
        long long deadline = nowMs() + limitMs;
        for (;;) {
            size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return true;
            }
            long long left = deadline - nowMs();
            pollfd p{fd, POLLIN, 0};
            int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            char chunk[16384];
            ssize_t n = ready > 0 ? read(fd, chunk, sizeof chunk) : 0;
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                stop();  // ended, or too slow: it answers no more
                return false;
            }
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    void stop()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    pid_t pid;
    int fd;
    std::string session;
    std::string buffer;
    long event = 0;
    bool composing = false;
    size_t focus = 0;
    std::vector<MozcSegment> segments;
};

std::string helperPath() { return hostFindIn(hostPathDirs(), Helper); }

}  // namespace

bool mozcInstalled() { return !helperPath().empty() && access(Server, X_OK) == 0; }

std::unique_ptr<Engine> openMozcEngine(std::string& why)
{
    if (!mozcInstalled()) {
        why = "not installed (mozc-server, emacs-mozc-bin)";
        return nullptr;
    }
    if (geteuid() == 0) {
        why = "mozc_server does not run as root";
        return nullptr;
    }
    // Mozc keeps its files in ~/.config/mozc and makes only the last folder.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        mkdir((std::string(home) + "/.config").c_str(), 0700);
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        why = "no socket for mozc_emacs_helper";
        return nullptr;
    }
    std::string path = helperPath();
    pid_t pid = fork();
    if (pid == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(pair[1], 0);
        dup2(pair[1], 1);
        if (quiet >= 0)
            dup2(quiet, 2);
        signal(SIGPIPE, SIG_DFL);
        setpgid(0, 0);  // the terminal's keys (Ctrl+C) are the program's, not the helper's
        execl(path.c_str(), Helper, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        why = "mozc_emacs_helper did not start";
        return nullptr;
    }
    auto engine = std::make_unique<MozcEngine>(pid, pair[0]);
    if (!engine->start(why))
        return nullptr;
    return engine;
}
