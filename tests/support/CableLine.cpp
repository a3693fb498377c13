/*
 * Connects test writers to a far end over an in-memory cable. StartRadio starts the simulated
 * CableRadio on the shared cable_, and Serve attaches a scripted CableEnd that passes each batch
 * of bytes the writer sends to the test's callback. PortIsFree reports the port free only when the
 * boot link holds no RsDrv and the cable's writer side is closed.
 */
#include "support/CableLine.h"

namespace ktrb::test {

namespace {

// A scripted radio's end of the cable: it hears every send at once and
// answers on the writer's thread.
class CableEnd : public PeerEnd, private MemoryCable::FarEnd {
public:
    CableEnd(MemoryCable cable, TestLine::Received received) : cable_(std::move(cable)), received_(std::move(received))
    {
        // Attaching here and detaching in the destructor ties the end's registration on the cable
        // to its lifetime.
        cable_.Attach(*this);
    }
    ~CableEnd() override { cable_.Detach(*this); }

    void Send(const Bytes& bytes) override { cable_.Write(bytes); }
    void HangUp() override { cable_.Pull(); }

private:
    void Sent() override
    {
        const Bytes bytes = cable_.Read();
        // An empty read means nothing is waiting, so the callback is not called.
        if (!bytes.empty()) received_(*this, bytes.data(), bytes.size());
    }
    void CatchUp(Clock::TimePoint) override {}
    std::optional<Clock::TimePoint> NextDue() const override { return std::nullopt; }

    MemoryCable cable_;
    TestLine::Received received_;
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

bool CableLine::PortIsFree(const BootLink& link) { return link.RsDrv() == nullptr && !cable_.WriterIsOpen(); }

}  // namespace ktrb::test
