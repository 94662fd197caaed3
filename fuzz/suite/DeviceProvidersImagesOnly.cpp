// The provider list of the fuzz targets: phone images only, so the targets need no daemon
// client libraries and reach nothing outside the process.
#include "suite/vormina/DeviceProviders.h"

#include "suite/vormina/images/CImageProvider.h"

std::vector<std::shared_ptr<IDeviceProvider>> MakeDeviceProviders() {
  return {CImageProvider::Instance()};
}
