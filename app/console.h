#pragma once
// The headless console: one command per line in, exactly one reply line out.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/app.h"

class Component;

class Console {
public:
    explicit Console(const AppOptions& o) : opts_(o) {}
    // Runs one command and returns its single reply line (without the newline).
    std::string Execute(const std::string& line);
    bool quit() const { return quit_; }
    // Runs N frames (loads the first scene before the very first one).
    void Step(long n);
    // Later features add commands here: name -> handler(args) returning the reply.
    static void AddCommand(const std::string& name,
                           std::function<std::string(const std::vector<std::string>& args)> fn);
    // An operation `call` runs with words rather than one number ("Type.Operation"): the
    // handler gets the first enabled component of the type and the words after the name,
    // and returns the reply.
    static void AddWordCall(const std::string& typeDotOperation,
                            std::function<std::string(Component&, const std::vector<std::string>& words)> fn);

private:
    friend struct ConsoleBuiltIns;  // the built-in commands (app/console.cpp)
    const AppOptions& opts_;
    bool started_ = false;
    bool quit_ = false;
};

// Installs the commands of app/console_*.cpp (app/console_install.cpp lists them); AppInit
// calls it once.
void InstallConsole();

int RunConsole(const AppOptions& o, std::istream& in, std::ostream& out);
