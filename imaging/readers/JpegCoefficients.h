// A store for the DCT coefficients of a JPEG in several scans (progressive), for a decode at an
// eighth of its size: libjpeg holds every coefficient of such a picture until its last scan has
// come, at the full size whatever the reduction, while an eighth reads only a few of each block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <jpeglib.h>

// CJpegCoefficients stands in for libjpeg's whole-image coefficient arrays through its memory
// manager's virtual block arrays (the interface libjpeg gives an application to keep them where
// it likes). Of each block it keeps the coefficients that the component's reduced inverse DCT
// reads (the DC alone at an eighth; for chroma that libjpeg scales up by 2 rather than upsample,
// the 25 its 2 x 2 transform reads) and which of the others are not zero: the refining scans of a
// progressive picture read that to know how to parse what follows, never the values. The pixels
// are then libjpeg's own, for a tenth of the memory or less.
//
// Install between jpeg_read_header and jpeg_start_decompress, with the output size chosen
// (jpeg_calc_output_dimensions run); the object outlives the decompressor's decode. A failure to
// allocate is libjpeg's JERR_OUT_OF_MEMORY, through its error manager.
class CJpegCoefficients
{
public:
    CJpegCoefficients();
    ~CJpegCoefficients();
    CJpegCoefficients(const CJpegCoefficients&) = delete;
    CJpegCoefficients& operator=(const CJpegCoefficients&) = delete;

    // Whether the store serves a decode at this output size: every component reduced to a block
    // of 1 x 1 or 2 x 2 pixels.
    static bool Serves(const jpeg_decompress_struct& d);
    // The bytes the store holds for the picture (known from its header and output size), or,
    // when the store does not serve it, libjpeg's own arrays' bytes.
    static uint64_t HeldBytes(const jpeg_decompress_struct& d);
    // Puts the store in libjpeg's memory manager in place of its block arrays.
    void Install(j_decompress_ptr d);

private:
    struct Array;
    static jvirt_barray_ptr Request(j_common_ptr common, int pool, boolean preZero,
                                    JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess);
    static void Realize(j_common_ptr common);
    static JBLOCKARRAY Access(j_common_ptr common, jvirt_barray_ptr array, JDIMENSION startRow,
                              JDIMENSION rows, boolean writable);

    std::vector<std::unique_ptr<Array>> m_arrays; // in the order libjpeg asks, one a component
    void (*m_realize)(j_common_ptr) = nullptr;    // libjpeg's own, for its other arrays
};
