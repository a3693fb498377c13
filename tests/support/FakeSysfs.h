#pragma once

// A fake sysfs tree, laid out as the kernel lays out its ttys:
// class/tty/<name> links into devices/, each device with its subsystem and
// driver links, all links relative.

#include <filesystem>
#include <fstream>
#include <string>

namespace ktrb::test {

class FakeSysfs {
public:
    explicit FakeSysfs(std::filesystem::path root) : root_(std::move(root)) {
        std::filesystem::create_directories(root_ / "class" / "tty");
    }

    const std::filesystem::path& root() const { return root_; }

    // A device directory (path below devices/) on a bus, bound to a driver
    // unless driver is empty.
    void device(const std::string& path, const std::string& subsystem, const std::string& driver) {
        const auto dir = root_ / "devices" / path;
        std::filesystem::create_directories(dir);
        const auto bus = root_ / "bus" / subsystem;
        std::filesystem::create_directories(bus / "devices");
        link(dir / "subsystem", bus);
        if (!driver.empty()) {
            std::filesystem::create_directories(bus / "drivers" / driver);
            link(dir / "driver", bus / "drivers" / driver);
        }
    }

    // A tty below its device (path below devices/; "" for a tty without a
    // device, such as a virtual console), linked from class/tty.
    void tty(const std::string& name, const std::string& devicePath) {
        const auto parent = devicePath.empty() ? root_ / "devices" / "virtual" : root_ / "devices" / devicePath;
        const auto dir = parent / "tty" / name;
        std::filesystem::create_directories(dir);
        if (!devicePath.empty()) {
            link(dir / "device", parent);
        }
        write(dir / "dev", "4:64\n");
        link(root_ / "class" / "tty" / name, dir);
    }

    // The kernel's console device with its list of active consoles ("tty0 ttyS0").
    void activeConsoles(const std::string& names) {
        tty("console", "");
        write(root_ / "class" / "tty" / "console" / "active", names + "\n");
    }

    // The serial core's type attribute of a tty (0 is PORT_UNKNOWN, 4 a 16550A).
    void uartType(const std::string& name, const std::string& type) {
        write(root_ / "class" / "tty" / name / "type", type + "\n");
    }

    // The usual trees.
    // Before kernel 6.5: the tty hangs directly off the platform device.
    void legacy8250(const std::string& name, const std::string& type) {
        device("platform/serial8250", "platform", "serial8250");
        tty(name, "platform/serial8250");
        uartType(name, type);
    }
    // Since kernel 6.5: serial-base controller and port devices in between.
    void modern8250(const std::string& name, int line, const std::string& type) {
        device("platform/serial8250", "platform", "serial8250");
        const std::string ctrl = "platform/serial8250/serial8250:0";
        device(ctrl, "serial-base", "ctrl");
        const std::string port = ctrl + "/serial8250:0." + std::to_string(line);
        device(port, "serial-base", "port");
        tty(name, port);
        uartType(name, type);
    }
    // A UART on a PCI card (or the Intel AMT serial-over-LAN port), either layout.
    void pciSerial(const std::string& name, const std::string& pciAddress, bool modern) {
        const std::string pci = "pci0000:00/" + pciAddress;
        device(pci, "pci", "serial");
        if (modern) {
            device(pci + "/" + pciAddress + ":0", "serial-base", "ctrl");
            device(pci + "/" + pciAddress + ":0/" + pciAddress + ":0.0", "serial-base", "port");
            tty(name, pci + "/" + pciAddress + ":0/" + pciAddress + ":0.0");
        } else {
            tty(name, pci);
        }
        uartType(name, "4");
    }
    // A USB interface with a CDC-ACM tty (the tty hangs off the interface).
    void usbAcm(const std::string& name, const std::string& usbPort, const std::string& driver = "cdc_acm") {
        const std::string iface = usbDevice(usbPort) + "/" + usbPort + ":1.0";
        device(iface, "usb", driver);
        tty(name, iface);
    }
    // A USB interface with a usb-serial port device and its tty.
    void usbSerial(const std::string& name, const std::string& usbPort, const std::string& interfaceDriver,
                   const std::string& portDriver, int interfaceNumber = 0) {
        const std::string iface = usbDevice(usbPort) + "/" + usbPort + ":1." + std::to_string(interfaceNumber);
        device(iface, "usb", interfaceDriver);
        device(iface + "/" + name, "usb-serial", portDriver);
        tty(name, iface + "/" + name);
    }

    static void write(const std::filesystem::path& file, const std::string& content) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

private:
    // The USB device (usb1/<usbPort>) below the host controller, made once.
    std::string usbDevice(const std::string& usbPort) {
        const std::string usb = "pci0000:00/0000:00:14.0/usb1/" + usbPort;
        if (!std::filesystem::exists(root_ / "devices" / usb)) {
            device("pci0000:00/0000:00:14.0", "pci", "xhci_hcd");
            device("pci0000:00/0000:00:14.0/usb1", "usb", "usb");
            device(usb, "usb", "usb");
        }
        return usb;
    }

    // A relative symbolic link, as sysfs makes them; an existing one stays.
    static void link(const std::filesystem::path& at, const std::filesystem::path& target) {
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            return;
        }
        std::filesystem::create_directory_symlink(std::filesystem::relative(target, at.parent_path()), at);
    }

    std::filesystem::path root_;
};

}  // namespace ktrb::test
