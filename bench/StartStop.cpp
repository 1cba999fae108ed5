/*
 * Times ten start and stop cycles on one Logic: connect, let the worker run for a while,
 * disconnect, with the connect and disconnect spans kept in separate series for the report.
 */
#include "StartStop.h"

#include <chrono>
#include <thread>

#include "Measure.h"
#include "Report.h"

using Measure::Stamp;

void startStop(Logic& logic, const SettingsMap& settings) {
    const int cycles = 10;
    Measure::Series start, stop;
    for (int i = 0; i < cycles; ++i) {
        // Each cycle starts from FLAT, whatever the previous worker left.
        logic.step().state.situation = Situation::FLAT;
        Stamp t0 = Measure::now();
        logic.connectObs(settings);
        Stamp t1 = Measure::now();
        start.add(t0, t1);
        logic.startWorker();
        // Stop at a different point of the pass each time.
        std::this_thread::sleep_for(std::chrono::milliseconds(500 + 37 * i));
        t0 = Measure::now();
        logic.disconnectOBS();
        t1 = Measure::now();
        stop.add(t0, t1);
    }
    Report::printStartStop(cycles, start, stop);
}
