#pragma once

// Fixes the seed of Qt's hash tables for the process. The order in which the plot
// library walks its hashes decides the order of an SVG's or PDF's elements, so with a
// random seed the same figure came out as different bytes on each run. Call before
// the first figure is made.
void use_deterministic_hashes();
