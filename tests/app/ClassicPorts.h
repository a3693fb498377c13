#pragma once

#include <filesystem>

namespace ktrb::apptest {

// While it lives, the start-up probe's candidates are COM1 to COM10 in this
// order, as on a machine with ten classic serial ports and no console on
// them. scratch: a folder of the test's own for what that takes.
class ClassicPorts {
public:
    explicit ClassicPorts(const std::filesystem::path& scratch);
    ~ClassicPorts();
    ClassicPorts(const ClassicPorts&) = delete;
    ClassicPorts& operator=(const ClassicPorts&) = delete;
};

}  // namespace ktrb::apptest
