#pragma once

#include <cstdint>

namespace ktrb {

// What the web page needs of its ports beyond what every system offers
// (ComPorts.h): the browser lets a page use only the ports the user granted
// it, and its calls are answered later (the program waits by yielding to the
// browser).

// Ports are numbered COM1 to COM98 in the page (COM99 is its simulated radio).
inline constexpr std::int32_t kLastWebPortNumber = 98;

// Learns the ports the browser has granted this page before (getPorts()).
void RefreshGrantedPorts();

// The browser's port chooser (requestPort(); the user must have clicked just
// before). The chosen port's number, or 0 when the user chose none.
std::int32_t RequestPort();

// Whether COMn is a granted port that is connected now.
bool IsGrantedPort(std::int32_t number);

}  // namespace ktrb
