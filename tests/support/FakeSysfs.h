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
    explicit FakeSysfs(std::filesystem::path root) : root_(std::move(root))
    {
        std::filesystem::create_directories(root_ / "class" / "tty");
    }

    const std::filesystem::path& Root() const { return root_; }

    // A device directory (path below devices/) on a bus, bound to a driver
    // unless driver is empty.
    void Device(const std::string& path, const std::string& subsystem, const std::string& driver)
    {
        const auto dir = root_ / "devices" / path;
        std::filesystem::create_directories(dir);
        const auto bus = root_ / "bus" / subsystem;
        std::filesystem::create_directories(bus / "devices");
        Link(dir / "subsystem", bus);
        if (!driver.empty()) {
            std::filesystem::create_directories(bus / "drivers" / driver);
            Link(dir / "driver", bus / "drivers" / driver);
        }
    }

    // A tty below its device (path below devices/; "" for a tty without a
    // device, such as a virtual console), linked from class/tty.
    void Tty(const std::string& name, const std::string& devicePath)
    {
        const auto parent = devicePath.empty() ? root_ / "devices" / "virtual" : root_ / "devices" / devicePath;
        const auto dir = parent / "tty" / name;
        std::filesystem::create_directories(dir);
        if (!devicePath.empty()) {
            Link(dir / "device", parent);
        }
        Write(dir / "dev", "4:64\n");
        Link(root_ / "class" / "tty" / name, dir);
    }

    // The kernel's console device with its list of active consoles ("tty0 ttyS0").
    void ActiveConsoles(const std::string& names)
    {
        Tty("console", "");
        Write(root_ / "class" / "tty" / "console" / "active", names + "\n");
    }

    // The serial core's type attribute of a tty (0 is PORT_UNKNOWN, 4 a 16550A).
    void UartType(const std::string& name, const std::string& type)
    {
        Write(root_ / "class" / "tty" / name / "type", type + "\n");
    }

    // The latency_timer attribute of a usb-serial port's device (ftdi_sio's), as the tty's device shows it.
    void LatencyTimer(const std::string& name, const std::string& value)
    {
        Write(root_ / "class" / "tty" / name / "device" / "latency_timer", value + "\n");
    }

    // The usual trees.
    // Before kernel 6.5: the tty hangs directly off the platform device.
    void Legacy8250(const std::string& name, const std::string& type)
    {
        Device("platform/serial8250", "platform", "serial8250");
        Tty(name, "platform/serial8250");
        UartType(name, type);
    }
    // Since kernel 6.5: serial-base controller and port devices in between.
    void Modern8250(const std::string& name, int line, const std::string& type)
    {
        Device("platform/serial8250", "platform", "serial8250");
        const std::string ctrl = "platform/serial8250/serial8250:0";
        Device(ctrl, "serial-base", "ctrl");
        const std::string port = ctrl + "/serial8250:0." + std::to_string(line);
        Device(port, "serial-base", "port");
        Tty(name, port);
        UartType(name, type);
    }
    // A UART on a PCI card (or the Intel AMT serial-over-LAN port), either layout.
    void PciSerial(const std::string& name, const std::string& pciAddress, bool modern)
    {
        const std::string pci = "pci0000:00/" + pciAddress;
        Device(pci, "pci", "serial");
        if (modern) {
            Device(pci + "/" + pciAddress + ":0", "serial-base", "ctrl");
            Device(pci + "/" + pciAddress + ":0/" + pciAddress + ":0.0", "serial-base", "port");
            Tty(name, pci + "/" + pciAddress + ":0/" + pciAddress + ":0.0");
        } else {
            Tty(name, pci);
        }
        UartType(name, "4");
    }
    // A USB interface with a CDC-ACM tty (the tty hangs off the interface).
    void UsbAcm(const std::string& name, const std::string& usbPort, const std::string& driver = "cdc_acm")
    {
        const std::string iface = UsbDevice(usbPort) + "/" + usbPort + ":1.0";
        Device(iface, "usb", driver);
        Tty(name, iface);
    }
    // A USB interface with a usb-serial port device and its tty.
    void UsbSerial(const std::string& name, const std::string& usbPort, const std::string& interfaceDriver,
                   const std::string& portDriver, int interfaceNumber = 0)
    {
        const std::string iface = UsbDevice(usbPort) + "/" + usbPort + ":1." + std::to_string(interfaceNumber);
        Device(iface, "usb", interfaceDriver);
        Device(iface + "/" + name, "usb-serial", portDriver);
        Tty(name, iface + "/" + name);
    }

    static void Write(const std::filesystem::path& file, const std::string& content)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

private:
    // The USB device (usb1/<usbPort>) below the host controller, made once.
    std::string UsbDevice(const std::string& usbPort)
    {
        const std::string usb = "pci0000:00/0000:00:14.0/usb1/" + usbPort;
        if (!std::filesystem::exists(root_ / "devices" / usb)) {
            Device("pci0000:00/0000:00:14.0", "pci", "xhci_hcd");
            Device("pci0000:00/0000:00:14.0/usb1", "usb", "usb");
            Device(usb, "usb", "usb");
        }
        return usb;
    }

    // A relative symbolic link, as sysfs makes them; an existing one stays.
    static void Link(const std::filesystem::path& at, const std::filesystem::path& target)
    {
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            return;
        }
        std::filesystem::create_directory_symlink(std::filesystem::relative(target, at.parent_path()), at);
    }

    std::filesystem::path root_;
};

}  // namespace ktrb::test
