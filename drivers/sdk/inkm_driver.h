/* The interface between Inkwellington and its format-driver modules.
 *
 * A driver is a shared object packed into an IFMT resource of INKM.RES. The
 * program loads it from there, finds the two symbols below and calls its
 * entries by number. A driver reads and writes one file format; everything
 * it exchanges with the program is plain C: the image information record
 * (877 bytes, little-endian), the host path of the file, and rows of pixels
 * passed one at a time through a row sink (load) or a row source (save).
 *
 * A row is (width + 7) / 8 bytes, one bit per pixel, the most significant
 * bit of each byte the leftmost pixel; 1 is white (palette entry 1), 0 black.
 */
#ifndef INKM_DRIVER_H
#define INKM_DRIVER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The image information record. */
#define INKM_INFO_SIZE 877
#define INKM_INFO_WIDTH 0            /* u16, pixels */
#define INKM_INFO_HEIGHT 2           /* u16, rows */
#define INKM_INFO_BYTES_PER_ROW 4    /* u16 */
#define INKM_INFO_BITS_PER_PIXEL 6   /* u16: 1 for the pictures the program handles, 24 true colour */
#define INKM_INFO_UNPACKED_SIZE 8    /* u32: bytes per row x height */
#define INKM_INFO_PALETTE 12         /* RGB triples, entry 0 first */
#define INKM_INFO_PALETTE_ENTRIES 277
#define INKM_INFO_CREATOR 845        /* 20 bytes, NUL-terminated */
#define INKM_INFO_CREATOR_SIZE 20
#define INKM_INFO_GREY_ROWS 865      /* u8, set by read header: nonzero when load rows
                                        delivers this picture as grey rows (INKM_FLAGS_GREY),
                                        with INKM_GREY_ROWS_SKIP when it can skip rows */
#define INKM_GREY_ROWS_SKIP 0x02     /* load rows reads only the rows asked for (INKM_FLAGS_SAMPLE) */

/* Error codes a driver answers (0 is success). */
enum {
    INKM_OK = 0,
    INKM_ERR_OPENING = 1,
    INKM_ERR_CREATING = 2,
    INKM_ERR_READING = 3,
    INKM_ERR_WRITING = 4,
    INKM_ERR_FORMAT_RESOURCE = 5,
    INKM_ERR_CANCELLED = 6,
    INKM_ERR_MEMORY = 7,
    INKM_ERR_BAD_MODE = 8,
    INKM_ERR_BAD_PREVIEW = 9,
    INKM_ERR_TOO_MANY_COLOURS = 10,
    INKM_ERR_BAD_DEVICE = 11,
    INKM_ERR_BAD_DRIVER = 12,
    INKM_ERR_BAD_DATA = 13
};

/* The flags word of load rows and save rows. */
#define INKM_FLAGS_PICTURE 0x100 /* pictures and the clipboard */
#define INKM_FLAGS_SCREEN 0x200  /* Save screen */
/* Load rows of a picture whose record says more than 1 bit per pixel and
 * marks INKM_INFO_GREY_ROWS: the driver delivers grey rows instead, one byte
 * per pixel (width bytes), 0 black to 255 white, each inkm_grey of the
 * stored colour; the program makes them black and white. The program asks
 * only when read header set the mark. */
#define INKM_FLAGS_GREY 0x400
/* With INKM_FLAGS_GREY: the program wants only some rows (a preview). The
 * sink answers the index of the next row it wants, always past the one
 * handed over (0 still stops the load); a driver that marked
 * INKM_GREY_ROWS_SKIP goes straight to that row and ends with success at an
 * answer past the last row. Any other driver hands over every row, as
 * without the flag. */
#define INKM_FLAGS_SAMPLE 0x800

/* The grey of a stored colour, 0 to 255 a channel: 0.299 R + 0.587 G +
 * 0.114 B as netpbm's ppmtopgm computes it for 8-bit samples: weights in
 * 256ths (77, 150, 29), rounded. */
static inline uint8_t inkm_grey(uint8_t r, uint8_t g, uint8_t b) {
    return (uint8_t)((77u * r + 150u * g + 29u * b + 128u) >> 8);
}

/* Load: the driver hands over each decoded row in order. A result of 0 asks
 * the driver to stop (the user pressed Esc); it then returns a nonzero code. */
typedef struct InkmRowSink {
    uint16_t (*put)(void* context, const uint8_t* row, uint16_t index);
    void* context;
} InkmRowSink;

/* Save: the driver asks for each row; null for an index outside the image. */
typedef struct InkmRowSource {
    const uint8_t* (*get)(void* context, uint16_t index);
    void* context;
} InkmRowSource;

/* Entry 0: reads the file's header and fills the record; 0 on success. */
typedef uint16_t (*InkmReadHeader)(uint8_t* info, const char* path);
/* Entry 1: decodes the rows of the file read header described. */
typedef uint16_t (*InkmLoadRows)(uint8_t* info, const char* path, const InkmRowSink* sink, uint16_t flags);
/* Entry 2: writes the rows the record describes to a new file at path. */
typedef uint16_t (*InkmSaveRows)(uint8_t* info, const char* path, const InkmRowSource* source, uint16_t flags);
/* Entry 3 (optional): the program's 239-byte configuration block, from
 * which a driver takes its save options. */
typedef void (*InkmConfigure)(const uint8_t* config, size_t size);

typedef void (*InkmEntry)(void);

/* Marks the two exported symbols (modules are built with hidden visibility). */
#define INKM_DRIVER_EXPORT __attribute__((visibility("default")))

/* The program keeps and shows this many characters of a description (the
 * header's field holds 63); mkres refuses a longer one, which would be cut. */
#define INKM_DRIVER_DESCRIPTION_SHOWN 24

/* What every driver exports. */
typedef struct InkmDriverInfo {
    const char* extension;   /* three upper-case letters, "PCX" */
    const char* description; /* shown in the File type dialog, at most
                                INKM_DRIVER_DESCRIPTION_SHOWN characters */
    uint16_t entry_count;    /* entries in inkm_driver_entries, at least 3, at most 11 */
} InkmDriverInfo;

#define INKM_DRIVER_INFO_SYMBOL "inkm_driver_info"
#define INKM_DRIVER_ENTRIES_SYMBOL "inkm_driver_entries"
/* A driver defines them as (in C++, the attribute after extern "C"):
 *   extern "C" INKM_DRIVER_EXPORT const InkmDriverInfo inkm_driver_info = {...};
 *   extern "C" INKM_DRIVER_EXPORT const InkmEntry inkm_driver_entries[] = {...};  */

/* The services the program offers its drivers. Nonzero while a key is
 * waiting (a long load or save may look, and stop when the sink says so). */
int inkm_host_key_waiting(void);
/* The file name, without its folder, of the picture being saved; null when
 * no save is under way. The path a save hands a driver names a new unnamed
 * file, not the picture, so a format that records its file's name asks here.
 * Weak: a codec linked without the program (its own tests and tools) finds
 * it null and takes the name from the path. */
const char* inkm_host_file_name(void) __attribute__((weak));

#ifdef __cplusplus
}
#endif

#endif /* INKM_DRIVER_H */
