/*
 * random_stream.h
 *
 * A small seeded random stream (xoshiro256** seeded by splitmix64) with
 * its own integer and real draws.  The standard library's distributions
 * may differ between library versions; these do not, so one seed names
 * one synthetic city on every machine.
 */
#ifndef VELMORA_RANDOM_STREAM_H
#define VELMORA_RANDOM_STREAM_H

#include <cstdint>

class RandomStream
{
public:
    explicit RandomStream(uint64_t seed)
    {
        uint64_t s = seed;
        for (uint64_t &word : state_)
            word = splitmix64(s);
    }

    uint64_t next()
    {
        const uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }

    /* Uniform in [0, n); n > 0. */
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(((next() >> 32) * n) >> 32); }

    /* Uniform in [0, 1). */
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }

    bool chance(double p) { return unit() < p; }

    /* A stream of its own for one purpose, so that drawing more in one
     * place does not shift the draws of another. */
    RandomStream fork(uint64_t purpose) { return RandomStream(next() ^ (purpose * 0x9e3779b97f4a7c15ULL)); }

private:
    static uint64_t splitmix64(uint64_t &s)
    {
        uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t state_[4];
};

#endif /* VELMORA_RANDOM_STREAM_H */
