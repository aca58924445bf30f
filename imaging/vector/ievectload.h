// The I/O component's vector loads (file types 25 to 27), which the vector
// unit's start-up installs in the component's slot.
#pragma once

void IEInstallVectorLoads();
void IERemoveVectorLoads();
