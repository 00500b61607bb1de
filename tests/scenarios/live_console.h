#pragma once
// The console of the real executable, running in its own process on two pipes: one command
// written, its one reply line read. Scenario tests use it to drive the game as a script does
// and to end it the hard way, as a phone killing the app would.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

class LiveConsole {
public:
    // `extra`: more options after --headless --console --save-dir DIR.
    explicit LiveConsole(const std::filesystem::path& saveDir, std::vector<std::string> extra = {}) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        const std::string exe = std::string(GF_BINARY_DIR) + "/giantfall";
        std::vector<std::string> args = {exe, "--headless", "--console", "--save-dir", saveDir.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::freopen("/dev/null", "w", stderr);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    ~LiveConsole() {
        if (to_) std::fclose(to_);
        if (from_) std::fclose(from_);
        if (pid_ > 0) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == 0) kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    LiveConsole(const LiveConsole&) = delete;
    LiveConsole& operator=(const LiveConsole&) = delete;

    std::string operator()(const std::string& command) {
        if (!to_ || !from_) return "no console";
        std::fprintf(to_, "%s\n", command.c_str());
        std::fflush(to_);
        char buf[4096];
        if (!std::fgets(buf, sizeof buf, from_)) return "no reply";
        std::string line = buf;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return line;
    }

    // kill -9: nothing of the game's own shutdown runs.
    void KillHard() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};
