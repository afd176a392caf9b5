/*
 * Starts built programs with posix_spawn, with stdout and stderr appended to one file and stdin
 * read from /dev/null, then polls them with waitpid until they end or the time runs out. A
 * Programm owns its child's pid: ende reaps the child and clears the pid, and the destructor kills
 * and reaps whatever still runs. laufe does one start-and-wait, hoerend counts sockets in the
 * runtime folder, and imKillbarenKind carries a forked child's text back through a pipe.
 */
#include "zettory/test/program.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zettory/platform/home.h"
#include "zettory/test/files.h"

extern char** environ;

namespace zt::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Programm::Programm(const fs::path& exe, std::vector<std::string> args, const fs::path& ausgabe) : ausgabe_(ausgabe) {
    // argv holds pointers into name and args, so both must outlive the posix_spawn call; the
    // trailing nullptr ends the list.
    std::vector<char*> argv;
    std::string name = exe.string();
    argv.push_back(name.data());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Opened as fd 1 in append mode, so several runs writing to the same file add to it rather
    // than overwrite it.
    posix_spawn_file_actions_addopen(&fa, 1, ausgabe.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The dup2 comes after the open, so stderr shares stdout's open file and both streams
    // interleave in one file.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    // A program that reads stdin sees end of file at once instead of waiting on the test's
    // terminal.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // The path is used as given, with no PATH search; when the start fails pid_ is set to -1, so
    // gestartet is false and ende, signal and the destructor do nothing.
    if (::posix_spawn(&pid_, name.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
}

Programm::~Programm() {
    // Blocking waitpid after SIGKILL reaps the child, so no zombie is left behind.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> Programm::ende(std::chrono::milliseconds binnen) {
    if (pid_ <= 0) return std::nullopt;
    const auto bis = Clock::now() + binnen;
    // Looks before it sleeps: a caller that polls with no time at all (to
    // act the moment the program has gone) gets its answer at once.
    for (;;) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Once reaped, a second ende gives nullopt and neither signal nor the destructor
            // touches the pid again.
            pid_ = -1;
            // For example, exit(3) gives 3, and SIGTERM (15) gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Checked after waitpid, so binnen of 0 still gives exactly one look.
        if (Clock::now() >= bis) return std::nullopt;
        std::this_thread::sleep_for(2ms);
    }
}

void Programm::signal(int nummer) const {
    if (pid_ > 0) ::kill(pid_, nummer);
}

// The whole file, including output of earlier runs appended to it.
std::string Programm::ausgabe() const { return readFile(ausgabe_); }

int laufe(const fs::path& exe, std::vector<std::string> args, const fs::path& ausgabeDatei, std::string* ausgabe) {
    Programm p(exe, std::move(args), ausgabeDatei);
    // If the program has not ended after 20 s, p's destructor kills it, but only after its output
    // has been read.
    auto rc = p.ende(20s);
    if (ausgabe) *ausgabe = p.ausgabe();
    // Also -1 when the start failed, since ende gives nullopt then.
    return rc.value_or(-1);
}

bool hoerend(std::size_t n, std::chrono::milliseconds binnen) {
    const auto bis = Clock::now() + binnen;
    while (Clock::now() < bis) {
        std::size_t gezaehlt = 0;
        // A runtime folder not made yet holds no listener.
        std::error_code ec;
        // With the error_code overload, a missing folder gives an empty range instead of throwing,
        // so the count is 0.
        for (const auto& e : fs::directory_iterator(zt::platform::runtimeFolderLocation(), ec))
            if (e.is_socket() && e.path().filename().string()[0] != '.') ++gezaehlt;
        // Exact match only: more listeners than n keep it waiting until the time runs out.
        if (gezaehlt == n) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

std::string imKillbarenKind(const std::function<std::string()>& body) {
    int bericht[2];
    if (::pipe(bericht) != 0) throw std::runtime_error("pipe");
    const pid_t kind = ::fork();
    if (kind == 0) {
        ::close(bericht[0]);
        // body runs in the child's copy of memory; only its returned text reaches the parent.
        const std::string text = body();
        (void)!::write(bericht[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(bericht[1]);
    std::string text;
    char stueck[4096];
    // Reads until end of file, which comes when the child's write end closes at _exit; that only
    // works because the parent closed its own copy first. EINTR retries, and other errors stop
    // with the text so far. Reaping follows reading, since a child whose text fills the pipe would
    // block on write forever.
    for (ssize_t n; (n = ::read(bericht[0], stueck, sizeof stueck)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(stueck, static_cast<std::size_t>(n));
    }
    ::close(bericht[0]);
    ::waitpid(kind, nullptr, 0);
    return text;
}

}  // namespace zt::test
