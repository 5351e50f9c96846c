// The real executable run as a child process: its environment, standard input and merged output,
// and how it ended (exit status or signal).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct Ended {
    int status = -1;  // exit status, -1 when a signal ended it
    int signal = 0;
    std::string output;
};

class Child {
public:
    // Runs SIXTYHUNTS_BINARY with `args`; `env` entries ("NAME=value", or "NAME" to unset) change
    // the test's own environment for the child only.
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        // Everything the child needs is built before the fork: after it only exec follows.
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool changed = false;
            for (const std::string& change : env) {
                std::string name = change.substr(0, change.find('='));
                changed = changed || entry.compare(0, name.size() + 1, name + "=") == 0;
            }
            if (!changed) environment.push_back(entry);
        }
        for (const std::string& change : env) {
            if (change.find('=') != std::string::npos) environment.push_back(change);
        }
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string binary = SIXTYHUNTS_BINARY;
        std::vector<std::string> words = args;
        std::vector<char*> argv{binary.data()};
        for (std::string& a : words) argv.push_back(a.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(in[1]);
            ::close(out[0]);
            // A signal the test runner ignores must still reach the child.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_child_ = in[1];
        from_child_ = out[0];
    }
    ~Child() {
        close_input();
        if (from_child_ >= 0) ::close(from_child_);
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }

    void write(const std::string& text) {
        for (size_t done = 0; to_child_ >= 0 && done < text.size();) {
            ssize_t n = ::write(to_child_, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    void close_input() {
        if (to_child_ >= 0) ::close(to_child_);
        to_child_ = -1;
    }
    // The next line of output (without its end), or false at the end of the output.
    bool read_line(std::string& line) {
        line.clear();
        char c;
        while (::read(from_child_, &c, 1) == 1) {
            output_ += c;
            if (c == '\n') return true;
            line += c;
        }
        return !line.empty();
    }
    void send(int signal) { ::kill(pid_, signal); }
    Ended wait() {
        close_input();
        std::string rest;
        while (read_line(rest)) {
        }
        Ended e;
        e.output = output_;
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_) {
            waited_ = true;
            if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
        }
        return e;
    }

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    bool waited_ = false;
    std::string output_;
};

inline Ended run_binary(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& input = {}) {
    Child child(args, env);
    child.write(input);
    return child.wait();
}

}  // namespace testing_support
