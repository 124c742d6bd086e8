#pragma once

#include <istream>
#include <string>

namespace platform::sim {

class SimDesktop;

// The control channel's "uia" commands, which build and watch the simulated UI Automation world
// (element numbers are the test's own, 0 means none):
//   uia window ID PID NAME...          a top-level element of process PID
//   uia add ID PARENT TYPE NAME...     an element of a control type ("Button", "Slider", ...) with
//                                      the patterns that type usually has
//   uia name ID NAME...                its name
//   uia class ID CLASS                 its class name ("-" for none)
//   uia text ID TEXT... | uia notext ID   the Text pattern's document text, or no Text pattern
//   uia patterns ID LIST               exactly these of invoke,select,expand,range ("none": none)
//   uia range ID VALUE MIN MAX SMALL LARGE
//   uia expanded ID 0|1
//   uia remove ID                      the element and everything below it
//   uia oninvoke ID COMMAND...         a control command run whenever the element is invoked
//   uia fail OP 0|1                    attach, walk, focus, invoke, expand, setvalue or text fails
//   uia clear                          an empty world without failures
//   uia focused                        the number of the focused element, if any
//   uia value ID                       the element's range value
// `rest` is the command line after "uia"; the reply is as for run_control_command.
std::string run_automation_command(SimDesktop& desktop, std::istream& rest);

}  // namespace platform::sim
