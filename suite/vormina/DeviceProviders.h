// The device providers this library is built with, in listing order.
#pragma once

#include <memory>
#include <vector>

#include "suite/vormina/IDeviceProvider.h"

std::vector<std::shared_ptr<IDeviceProvider>> MakeDeviceProviders();
