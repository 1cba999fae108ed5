#pragma once

#include "TestTime.h"
#include "obsws/ObsWsClient.h"

// The OBS link's limits for a test: `base` (the tool's own limits unless
// given) with every bound multiplied by the test time scale, so that a slow
// build or a busy machine does not turn a slow answer into a failure.
inline ObsWsTimeouts scaledTimeouts(ObsWsTimeouts base = {}) {
    base.connectMs = TestTime::ms(base.connectMs);
    base.identifyMs = TestTime::ms(base.identifyMs);
    base.requestMs = TestTime::ms(base.requestMs);
    base.closeMs = TestTime::ms(base.closeMs);
    return base;
}
