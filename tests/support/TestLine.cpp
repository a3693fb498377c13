/*
 * Serves the simulated radio and the scripted peer on the in-memory cable behind the writer's
 * ports.
 */
#include "support/TestLine.h"

#include "sim/CableRadio.h"

namespace ktrb::test {

namespace {

class CableEnd : public PeerEnd {
public:
    CableEnd(MemoryCable cable, TestLine::Received received) : cable_(std::move(cable))
    {
        // Each write on the cable triggers a read, passed on only when something arrived.
        cable_.OnSent([cable = cable_, received = std::move(received)] {
            const Bytes bytes = cable.Read();
            if (!bytes.empty()) received(bytes.data(), bytes.size());
        });
    }
    // Clears the callback so nothing is delivered after the end is gone.
    ~CableEnd() override { cable_.OnSent(nullptr); }

    void Send(const Bytes& bytes) override { cable_.Write(bytes); }
    void HangUp() override { cable_.Pull(); }

private:
    MemoryCable cable_;
};

}  // namespace

std::unique_ptr<sim::Radio> CableLine::StartRadio(const sim::SimOptions& options)
{
    auto radio = std::make_unique<sim::CableRadio>(options, cable_);
    radio->Start();
    return radio;
}

std::unique_ptr<PeerEnd> CableLine::Serve(Received received)
{
    return std::make_unique<CableEnd>(cable_, std::move(received));
}

// Free means the link holds no driver and the cable's writer side is closed.
bool CableLine::PortIsFree(const BootLink& link) { return link.RsDrv() == nullptr && !cable_.WriterIsOpen(); }

}  // namespace ktrb::test
