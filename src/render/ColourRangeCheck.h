#pragma once

class DSADisplay;

// Every drawing in the DSA colours needs min_db_power below max_db_power, which the
// DSA tab stores as typed. When they are not, reports "Unable to draw the DSA: Min dB
// ({min}) must be below Max dB ({max})." (error) and returns false; the operation then
// draws and writes nothing.
bool check_colour_range(DSADisplay& renderer);
