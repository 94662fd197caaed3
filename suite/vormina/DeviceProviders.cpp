/*
 * Builds the provider list from three shared instances; its order is the order their sources are
 * listed in.
 */
#include "suite/vormina/DeviceProviders.h"

#include "suite/vormina/android/CAndroidProvider.h"
#include "suite/vormina/images/CImageProvider.h"
#include "suite/vormina/modems/CModemProvider.h"

std::vector<std::shared_ptr<IDeviceProvider>> MakeDeviceProviders() {
  return {CImageProvider::Instance(), CModemProvider::Instance(), CAndroidProvider::Instance()};
}
