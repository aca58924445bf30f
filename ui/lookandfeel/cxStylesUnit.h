// The styles unit's start-up and shutdown, apart from cxStyles.h: its value
// names clash with the container styles' in the start-up table's file.
#pragma once

// Publishes the style classes and registers them for streaming.
void cxStylesUnitStart();
void cxStylesUnitStop();
