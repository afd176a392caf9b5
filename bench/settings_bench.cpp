// How the settings scale with the number of rules: the configuration program
// opening and saving its window's values, the main program's start-up read
// and its read of a type's filing settings for every message, the export and
// import of a settings file and the reading of the server's marker file.
//
//   zt_settings_bench [--nur-lesen] [N ...]     (default: 100 1000 10000)
//
// Each N runs in a fresh stand-in home below the temporary folder with the
// real registry file. Times are the process's own CPU time (user + system)
// and the wall time, in milliseconds; the wall time includes waiting for the
// disk (every save ends with an fsync). "Spitze MB" is the most memory the
// process held during the step above what it held before (the peak is
// started anew for each step); after the import the settings file's size
// and that peak per MB of the file. --nur-lesen leaves out the steps that
// write, to look at a slow build without waiting for it.
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "zettory/common/markers.h"
#include "zettory/common/settings.h"
#include "zettory/common/types.h"
#include "zettory/config/store/settings_file.h"
#include "zettory/config/store/settings_store.h"
#include "zettory/platform/env.h"
#include "zettory/platform/registry.h"

namespace {

namespace fs = std::filesystem;

double cpuMs() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

double wallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* name) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(name) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return 0;
}

// Starts the process's peak memory anew from what it holds now, after the
// heap gave back what earlier steps freed.
void resetPeak() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak memory of the last step above what the process held before it, in MB.
double lastPeakMb = 0;

void measure(const char* step, std::size_t n, const std::function<void()>& work, int repeat = 1) {
    resetPeak();
    const long rss0 = statusKb("VmRSS");
    const double cpu0 = cpuMs();
    const double wall0 = wallMs();
    for (int i = 0; i < repeat; ++i) work();
    const double cpu = (cpuMs() - cpu0) / repeat;
    const double wall = (wallMs() - wall0) / repeat;
    lastPeakMb = static_cast<double>(statusKb("VmHWM") - rss0) / 1024.0;
    std::printf("%7zu  %-44s %12.3f %12.3f %10.1f\n", n, step, cpu, wall, lastPeakMb);
    std::fflush(stdout);
}

// The registry file as the configuration program leaves it: general values,
// the exchange and structure keys, seven type keys and n rules.
std::string registryText(std::size_t n) {
    std::string t = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\n";
    const std::string produkt = "Software\\\\Kelvorn\\\\zettory";
    t += "\n[" + produkt + "]\n\"useExchangeFolder\"=\"1\"\n\"useOutbox\"=\"1\"\n\"sameValues\"=\"0\"\n"
         "\"useWv\"=\"1\"\n\"useWorkflow\"=\"0\"\n\"TimerInt\"=dword:000927c0\n";
    t += "\n[" + produkt + "\\\\exchange]\n\"MoveToTrash\"=\"0\"\n\"Source\"=\"C:\\\\Brisel\\\\ARCHIVE\\\\In\"\n"
         "\"stdDest\"=dword:00000010\n\"Status\"=dword:00000001\n";
    t += "\n[" + produkt + "\\\\structure]\n\"ignoreFlag\"=\"0\"\n\"SubArchives\"=\"1\"\n\"useRules\"=\"1\"\n";
    for (auto key : zt::common::TypSchluessel) {
        t += "\n[" + produkt + "\\\\" + std::string(key) + "]\n";
        for (const char* name : {"stdDest", "Mask", "TimeID", "Status", "TypeID", "FromID", "ToID", "MarkerID",
                                 "stdMethod", "CcID", "BccID"})
            t += "\"" + std::string(name) + "\"=dword:00000002\n";
        for (const char* name : {"MoveToTrash", "withStamp", "HTML", "addMemo"})
            t += "\"" + std::string(name) + "\"=\"1\"\n";
    }
    t += "\n[" + produkt + "\\\\rules]\n";
    for (std::size_t i = 1; i <= n; ++i) {
        const std::string nr = std::to_string(i);
        char dest[16];
        std::snprintf(dest, sizeof dest, "%08zx", 1000 + i);
        t += "\"Name" + nr + "\"=\"Regel " + nr + "\"\n";
        t += "\"Text" + nr + "\"=\"absender" + nr + "@firma.example\"\n";
        t += "\"Condition" + nr + "\"=dword:0000000" + std::to_string(i % 8) + "\n";
        t += "\"Dest" + nr + "\"=dword:" + dest + "\n";
    }
    return t;
}

// The server's marker file with n flags.
std::string markerText(std::size_t n) {
    std::string t = "[MarkFlags]\r\nFlag01=(Ohne)\r\n";
    for (std::size_t k = 2; k <= n; ++k)
        t += (k < 10 ? "Flag0" : "Flag") + std::to_string(k) + "=Marke " + std::to_string(k) + "\r\n";
    return t;
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

void run(std::size_t n, bool nurLesen, const fs::path& root) {
    const fs::path home = root / ("n" + std::to_string(n));
    fs::remove_all(home);
    fs::create_directories(home);
    zt::platform::setCurrentEnvironment(zt::platform::fixedEnvironment({{"ZETTORY_HOME", home.c_str()}}));
    zt::platform::setCurrentRegistry(nullptr);  // the real file registry, in this home
    writeFile(home / "registry" / "user.reg", registryText(n));
    writeFile(home / "drive_c" / "Brisel" / "Clients" / "Windows" / "sarvo!.ger", markerText(n));
    // Each program starts with a registry it has not read yet.
    zt::config::TEinstellungen werte;
    measure("Konfiguration: Einstellungen laden", n, [&] { werte = zt::config::ladeEinstellungen(); });
    if (werte.regeln.size() != n) std::fprintf(stderr, "  %zu Regeln gelesen, erwartet %zu\n", werte.regeln.size(), n);
    // A file changed within the last two seconds is read and compared at
    // every look (its time stamp cannot yet tell one edit from the next);
    // after that a look at its time stamp is enough.
    measure("Hauptprogramm: leseTyp, Datei eben geschrieben", n, [] { (void)zt::common::leseTyp("email"); }, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    zt::platform::setCurrentRegistry(nullptr);
    measure("Hauptprogramm: Regeln und Allgemeines lesen", n, [&] {
        zt::common::Regeln.clear();
        zt::common::leseRegeln();
        (void)zt::common::leseAllgemein();
    });
    measure("Hauptprogramm: leseTyp je Nachricht", n, [] { (void)zt::common::leseTyp("email"); }, 1000);
    measure("Hauptprogramm: Markerdatei lesen", n,
            [] { zt::common::leseMarker("C:\\Brisel\\Clients\\Windows\\sarvo!.ger"); });
    if (zt::common::MarkerListe.size() != n)
        std::fprintf(stderr, "  %zu Marker gelesen, erwartet %zu\n", zt::common::MarkerListe.size(), n);
    if (nurLesen) return;

    // Every rule changed, so that every value of the save is really written.
    for (auto& regel : werte.regeln) regel.Text += "x";
    measure("Konfiguration: Einstellungen speichern", n, [&] { zt::config::speichereEinstellungen(werte); });
    const fs::path zt = home / "export.zt";
    measure("Konfiguration: Einstellungen exportieren", n, [&] { zt::config::exportiereEinstellungen(zt, werte); });
    zt::config::TEinstellungen eingelesen;
    measure("Konfiguration: Einstellungen importieren", n,
            [&] { zt::config::importiereEinstellungen(zt, eingelesen); });
    if (eingelesen.regeln.size() != n)
        std::fprintf(stderr, "  %zu Regeln importiert, erwartet %zu\n", eingelesen.regeln.size(), n);
    // The import's peak beside the file's size; the rules read are part of
    // it, as the window keeps them.
    const double dateiMb = static_cast<double>(fs::file_size(zt)) / (1024.0 * 1024.0);
    std::printf("%7zu  %-44s %12s %12s %10.1f  %.1f-fach\n", n, "  Datei MB, Spitze des Imports", "", "", dateiMb,
                lastPeakMb / dateiMb);
    // The same file behind four times as many lines of no use to the
    // import: the reading passes over them without keeping them.
    const fs::path mitFremdem = home / "fremd.zt";
    {
        std::ofstream aus(mitFremdem, std::ios::binary);
        aus << "[ANDERES]\r\n";
        for (std::size_t k = 0; k < 16 * n; ++k) aus << "Wert" << k << "=" << k << "\r\n";
        aus << std::ifstream(zt, std::ios::binary).rdbuf();
    }
    eingelesen = {};
    measure("Konfiguration: importieren, fremde Zeilen davor", n,
            [&] { zt::config::importiereEinstellungen(mitFremdem, eingelesen); });
    if (eingelesen.regeln.size() != n)
        std::fprintf(stderr, "  %zu Regeln importiert, erwartet %zu\n", eingelesen.regeln.size(), n);
}

}  // namespace

int main(int argc, char** argv) {
    bool nurLesen = false;
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--nur-lesen") nurLesen = true;
        else sizes.push_back(std::stoul(a));
    }
    if (sizes.empty()) sizes = {100, 1000, 10000};
    const fs::path root = fs::temp_directory_path() / ("zt_settings_bench." + std::to_string(::getpid()));
    std::printf("%7s  %-44s %12s %12s %10s\n", "Regeln", "Schritt", "CPU ms", "Wand ms", "Spitze MB");
    for (std::size_t n : sizes) run(n, nurLesen, root);
    fs::remove_all(root);
    return 0;
}
