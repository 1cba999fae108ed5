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
// Under Wine the Windows program is a Linux process, and Linux's own account
// of it (/proc/self/stat, reached through Wine's drive Z:) is the figure to
// set beside the Linux build's. Wine's GetProcessTimes gives the same times
// but no page faults.
bool fromWineProc(Reading& r) {
    std::ifstream in("Z:\\proc\\self\\stat");
    std::string line;
    if (!in || !std::getline(in, line)) return false;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(line.substr(close + 2));
    // From field 3 (state) on: minflt is field 10, majflt 12, utime 14, stime 15.
    std::string f[13];
    for (auto& s : f) fields >> s;
    if (!fields) return false;
    const double tick = 1000.0 / 100.0;  // USER_HZ, 100 on every Linux that Wine runs on
    r.faults = std::stod(f[7]) + std::stod(f[9]);
    r.userMs = std::stod(f[11]) * tick;
    r.systemMs = std::stod(f[12]) * tick;
    return true;
}

double ms(const FILETIME& t) {
    ULARGE_INTEGER u;
    u.LowPart = t.dwLowDateTime;
    u.HighPart = t.dwHighDateTime;
    return double(u.QuadPart) / 1e4;  // 100 ns units
}

bool underWine() {
    static const bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}
#endif

}  // namespace

Reading now() {
    Reading r;
    r.wallMs = wallMs();
#ifdef _WIN32
    if (underWine() && fromWineProc(r)) return r;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
        r.userMs = ms(user);
        r.systemMs = ms(kernel);
    }
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) r.faults = double(counters.PageFaultCount);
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
    Reading r;
    if (underWine() && fromWineProc(r)) return "/proc/self/stat through Wine";
    return "GetProcessTimes";
#else
    return "getrusage";
#endif
}

}  // namespace ProcessClock
