#include "ProcessClock.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace ProcessClock {

namespace {

double wallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

#ifdef _WIN32
// Under Wine, a Unix path that the program opens is opened by the
// wineserver, so /proc/self there is the wineserver's own account: its user
// and system time (fields 14 and 15, in ticks of 10 ms) are the share of the
// process's work that Wine's server does.
double wineServerMs() {
    std::ifstream in("Z:\\proc\\self\\stat");
    std::string line;
    if (!in || !std::getline(in, line)) return 0;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string f[13];  // fields 3 (state) to 15 (stime)
    for (auto& s : f) fields >> s;
    if (!fields) return 0;
    return (std::stod(f[11]) + std::stod(f[12])) * 10.0;
}

double ms(const FILETIME& t) {
    ULARGE_INTEGER u;
    u.LowPart = t.dwLowDateTime;
    u.HighPart = t.dwHighDateTime;
    return double(u.QuadPart) / 1e4;  // 100 ns units
}

#endif

}  // namespace

bool underWine() {
#ifdef _WIN32
    static const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
#else
    return false;
#endif
}

Reading now() {
    Reading r;
    r.wallMs = wallMs();
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        r.userMs = ms(user);
        r.systemMs = ms(kernel);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) r.faults = double(counters.PageFaultCount);
    if (underWine()) r.serverMs = wineServerMs();
#else
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    r.userMs = double(u.ru_utime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec) / 1e3;
    r.systemMs = double(u.ru_stime.tv_sec) * 1e3 + double(u.ru_stime.tv_usec) / 1e3;
    r.faults = double(u.ru_minflt + u.ru_majflt);
#endif
    return r;
}

const char* source() {
#ifdef _WIN32
    return underWine() ? "GetProcessTimes under Wine, and the wineserver's /proc stat" : "GetProcessTimes";
#else
    return "getrusage";
#endif
}

}  // namespace ProcessClock
