// What the stand-in makes of any device-set or settings file: a device set that keeps the
// format's rules, or a registration that fails with a message naming the file and the line;
// and, over the set it made, every colour LED it enumerates reachable by its path and answered.
#pragma once
#include <string>

#include "qapi_standin/sim_world.h"

namespace quarn::fuzz {

void CheckDeviceSet(const std::string& text, bool settings);
// The format's rules over a device set the stand-in made: a rule it breaks ends the run.
void CheckDeviceSetRules(const standin::SimConfig& config);

}  // namespace quarn::fuzz
