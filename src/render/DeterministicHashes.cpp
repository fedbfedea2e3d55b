/*
 * Uses Qt's global switch, which applies to the process and not to one table.
 */
#include "render/DeterministicHashes.h"

#include <QHashFunctions>

void use_deterministic_hashes() { QHashSeed::setDeterministicGlobalSeed(); }
