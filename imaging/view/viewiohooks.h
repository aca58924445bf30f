// The view's side of the I/O component's PSD operations (IEIOViewHooks,
// imaging/io/iecodectable.h): the view unit's start-up installs it.
#pragma once

void IEInstallViewIOHooks();
void IERemoveViewIOHooks();
