// What libvireo exports: the plug-in's imports and the host API of orvex-run and the tests.
#pragma once

#define VIREO_API __attribute__((visibility("default")))
