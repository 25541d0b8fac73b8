/*
 * Holds the one generator behind YxRand and YxSrand, built on first use.
 */
#include "core/random.h"

RandomGenerator& GlobalRandom() {
    static RandomGenerator generator;
    return generator;
}
