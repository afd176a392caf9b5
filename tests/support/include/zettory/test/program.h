#pragma once
// A program of the build started as a process of its own, with its output in
// a file, for tests of what the programs do as a whole.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zt::test {

class Programm {
public:
    // Starts it with the test's environment; stdout and stderr go to `ausgabe`.
    Programm(const std::filesystem::path& exe, std::vector<std::string> args, const std::filesystem::path& ausgabe);
    // Kills it if it still runs.
    ~Programm();
    Programm(const Programm&) = delete;
    Programm& operator=(const Programm&) = delete;

    bool gestartet() const { return pid_ > 0; }
    // The exit code once the program ended within the time (128 + the
    // signal when a signal ended it); nullopt while it runs.
    std::optional<int> ende(std::chrono::milliseconds binnen);
    void signal(int nummer) const;
    std::string ausgabe() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path ausgabe_;
};

// Runs body in a forked child of the test that then ends at once with _exit,
// as a killed program does: no destructor and no atexit handler removes what
// it made. Gives what body returned, once the child has ended.
std::string imKillbarenKind(const std::function<std::string()>& body);

// Runs a program to its end (20 s at most); its exit code, -1 when it did not
// end; its output in `ausgabe` when given.
int laufe(const std::filesystem::path& exe, std::vector<std::string> args, const std::filesystem::path& ausgabeDatei,
          std::string* ausgabe = nullptr);

// Waits until `n` programs listen on the bus (their sockets in the runtime
// folder); false when the time ran out first.
bool hoerend(std::size_t n, std::chrono::milliseconds binnen = std::chrono::seconds(15));

}  // namespace zt::test
