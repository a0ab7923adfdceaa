#ifndef TESSEL_VERIFIER_MODEL_CHANNEL_BITS_H
#define TESSEL_VERIFIER_MODEL_CHANNEL_BITS_H

// Two bit sets over the channels of the channel table, the channels a
// location's edges receive on and send on. Bit k stands for the channel with
// id k + 1.

#include <cstdint>
#include <vector>

class ChannelBits {
  public:
    // Room for n channels, all bits clear.
    explicit ChannelBits(uint32_t n = 0) : receive((n + 31) / 32, 0), send((n + 31) / 32, 0) {}

    bool any() const;
    // Some channel on which this receives and the other sends, or this sends
    // and the other receives.
    bool synchronisesWith(const ChannelBits& other) const;

    void setReceive(uint32_t k) { receive[k / 32] |= bit(k); }
    void setSend(uint32_t k) { send[k / 32] |= bit(k); }
    void clearReceive(uint32_t k) { receive[k / 32] &= ~bit(k); }
    void clearSend(uint32_t k) { send[k / 32] &= ~bit(k); }
    bool receives(uint32_t k) const { return (receive[k / 32] & bit(k)) != 0; }
    bool sends(uint32_t k) const { return (send[k / 32] & bit(k)) != 0; }

    std::vector<uint32_t> receive;
    std::vector<uint32_t> send;

  private:
    static uint32_t bit(uint32_t k) { return uint32_t{1} << (k % 32); }
};

#endif
