#pragma once
/* The unpacking library "cvunpack.dll": unpacks one compressed stream at a
   time, pulling the compressed bytes through the caller's input callback.
   The stream format is described in README.md. Every entry uses the C
   calling convention and is exported under its plain name. */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && defined(CVUNPACK_BUILDING_DLL)
#define CVUNP_API __declspec(dllexport)
#else
#define CVUNP_API
#endif

/* Up to `size` compressed bytes into `buffer`: the number delivered, 0 at
   the end of the input, -1 on an error. */
typedef int (*CvUnpInputProc)(unsigned char* buffer, int size);

/* The one mode there is: unpack. */
#define CVUNP_MODE_UNPACK 2

/* Error codes, as CvUnpGetError gives them. */
#define CVUNP_OK 0
#define CVUNP_E_MODE 1       /* CvUnpOpen: a mode other than 2 */
#define CVUNP_E_BUSY 2       /* CvUnpOpen: a stream is already open */
#define CVUNP_E_NOT_OPEN 3   /* CvUnpRead, CvUnpClose: no stream is open */
#define CVUNP_E_ARGUMENT 4   /* no callback, no buffer, or a negative size */
#define CVUNP_E_INPUT 5      /* the input callback reported an error */
#define CVUNP_E_FORMAT 6     /* the input does not start like a stream */
#define CVUNP_E_DAMAGED 7    /* the compressed data is damaged */
#define CVUNP_E_TRUNCATED 8  /* the input ended inside the stream */
#define CVUNP_E_SIZE 9       /* the size trailer does not match the data */
#define CVUNP_E_TRAILING 10  /* more input follows the stream's end */
#define CVUNP_E_MEMORY 11    /* out of memory */

/* Starts a stream: 0 on success, -1 on failure (see CvUnpGetError). */
CVUNP_API int CvUnpOpen(CvUnpInputProc input, int mode);
/* Unpacked bytes into `buffer`: the number delivered, 0 at the end of the
   stream (after its checks passed), -1 on an error (which stays). */
CVUNP_API int CvUnpRead(unsigned char* buffer, int size);
/* Ends the stream and frees its memory: 0 on success, -1 when none was open. */
CVUNP_API int CvUnpClose(void);
/* The last error code (CVUNP_OK after a successful open). */
CVUNP_API int CvUnpGetError(void);
/* The library's memory, which it also uses itself. */
CVUNP_API void* CvUnpAlloc(unsigned size);
CVUNP_API void CvUnpFree(void* block);

#ifdef __cplusplus
}
#endif
