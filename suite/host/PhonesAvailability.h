// Whether the commands have any phone to work with.
//
// Without one, every export that needs a phone fails with a bare code ("55", or a pick that
// is empty and still 0), which tells a new user nothing about the usual cause: the phones
// folder is missing or empty. The commands ask first and say that in words.
#pragma once

#include <string>

// Empty when the device library offers at least one source; otherwise one sentence saying
// why there is none, naming the phones folder and what is wrong with it.
std::string WhyNoPhones();
