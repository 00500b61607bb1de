/*
 * Checks a link, records it and hands it to a new tab or an xdg-open process. Open runs IsWebLink
 * first, then adds to the list behind opened(), and stops there when headless. On the desktop it
 * clears out finished openers before starting another and keeps the new process id for a later
 * call to reap.
 */
#include "engine/core/browser.h"

#include <cctype>

#include "engine/core/engine.h"
#include "engine/core/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace {
std::vector<std::string>& record() {
    static std::vector<std::string> r;
    return r;
}

#ifndef __EMSCRIPTEN__
// Earlier openers that have finished are reaped here, so none is left as a zombie.
std::vector<pid_t>& children() {
    static std::vector<pid_t> c;
    return c;
}
void reap() {
    auto& c = children();
    for (size_t i = 0; i < c.size();) {
        int status = 0;
        // Nonzero means the child has finished or cannot be waited for, so its id is dropped; the
        // last id moves into slot i, which is why i stays put.
        if (waitpid(c[i], &status, WNOHANG) != 0) {
            c[i] = c.back();
            c.pop_back();
        } else {
            ++i;
        }
    }
}
#endif
}  // namespace

bool Browser::IsWebLink(const std::string& url) {
    if (url.size() > 2048) return false;
    std::string lower;
    for (size_t i = 0; i < url.size() && i < 8; ++i) lower += (char)std::tolower((unsigned char)url[i]);
    size_t start;
    if (lower.rfind("https://", 0) == 0)
        start = 8;
    else if (lower.rfind("http://", 0) == 0)
        start = 7;
    else
        return false;
    if (start >= url.size() || url[start] == '/' || url[start] == '?' || url[start] == '#') return false;  // no host
    // Unsigned, so bytes from 0x80 up (UTF-8) pass instead of comparing as negative.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool Browser::Open(const std::string& url) {
    if (!IsWebLink(url)) {
        Log::Warn("not opening \"" + url + "\": only http and https links are opened");
        return false;
    }
    record().push_back(url);
    if (Application::headless) return true;
#ifdef __EMSCRIPTEN__
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
#else
    reap();
    // No shell: the link is one argument of xdg-open, whatever characters it holds.
    std::string prog = "xdg-open";
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Log::Warn("could not start xdg-open for " + url);
        return false;
    }
    children().push_back(pid);
#endif
    return true;
}

const std::vector<std::string>& Browser::opened() { return record(); }
void Browser::ClearRecord() { record().clear(); }
