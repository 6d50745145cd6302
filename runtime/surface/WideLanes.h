// Whether the processor's eight-lane (256-bit integer) vectors may be used:
// the processor has them and the system has not turned them off (glibc's
// hardware-capability setting, which tests use to cover the other path).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int WideLanesActive(void);

#ifdef __cplusplus
}
#endif
