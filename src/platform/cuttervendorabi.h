#pragma once

// The contract a cutter vendor's Linux library exports to this program. The
// libraries are loaded only by absolute path from the program's folder.
// Handles are file descriptors (read, write and close work on them); -1 means
// failure.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* "libGunnerUsb_64.so" */
#define ZORBIX_GUNNER_LIBRARY "libGunnerUsb_64.so"
/* Opens the cutter's USB handle; both arguments are 0. */
intptr_t Gunner_OpenUsb(int, int);
/* -1 error, 0 offline, 1 online, 3 busy. */
int GetMachineStatus(intptr_t handle);
typedef intptr_t (*GunnerOpenUsbFunction)(int, int);
typedef int (*GetMachineStatusFunction)(intptr_t);

/* "libsummausbx64.so" */
#define ZORBIX_SUMMA_LIBRARY "libsummausbx64.so"
/* Opens the pipe named by a 32-byte zero-padded text ("PIPE01" data,
   "PIPE02" status); the second argument is 0. */
intptr_t open_file(const char name[32], int);
typedef intptr_t (*OpenFileFunction)(const char name[32], int);

/* "libKDController.so": the controller card behind an opaque handle. Every
   call that returns short gives 0 on success. */
#define ZORBIX_KD_LIBRARY "libKDController.so"
typedef struct KDController KDController;
KDController *KDController_Create(void);
void KDController_Destroy(KDController *card);
short KDController_OpenCard(KDController *card, uint16_t a, uint16_t b, const char *name);
bool KDController_IsBusy(KDController *card, bool *busy);
short KDController_CloseCard(KDController *card);
void KDController_SetWorkStartPosition(KDController *card, int position);
short KDController_SetFeedParam(KDController *card, uint32_t mode, bool enable, double length);
short KDController_SetSegmentitionParam(KDController *card, bool enable, double frame,
                                        double overlap);
short KDController_GetLineData(KDController *card, const char *data, uint32_t length);
short KDController_StartProcess(KDController *card);

#ifdef __cplusplus
}
#endif
