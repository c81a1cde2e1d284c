/* The steps greylab-batch runs, as one libvips pipeline in one process: bandmean, the 3 x 3
   smoothing mask (sum / 9) and relational_const (>= 128), the input read in order and the
   result written as the pipeline produces it, on libvips's own threads. The fair peer of a
   streamed greylab-batch run; libvips's command line would run one operation a process and
   hand over through files on disk.
   Usage: vips_pipeline INPUT OUTPUT   (OUTPUT may carry save options: "out.tif[bigtiff]") */

#include <stdio.h>
#include <vips/vips.h>

int main(int argc, char **argv) {
    if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
    if (argc != 3) {
        fprintf(stderr, "usage: vips_pipeline INPUT OUTPUT\n");
        return 2;
    }
    VipsImage *in = vips_image_new_from_file(argv[1], "access", VIPS_ACCESS_SEQUENTIAL, NULL);
    if (in == NULL) vips_error_exit(NULL);
    VipsImage *mask = vips_image_new_matrixv(3, 3, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0);
    vips_image_set_double(mask, "scale", 9.0);
    VipsImage *grey = NULL, *smooth = NULL, *binary = NULL;
    if (vips_bandmean(in, &grey, NULL) || vips_conv(grey, &smooth, mask, NULL) ||
        vips_relational_const1(smooth, &binary, VIPS_OPERATION_RELATIONAL_MOREEQ, 128.0, NULL) ||
        vips_image_write_to_file(binary, argv[2], NULL))
        vips_error_exit(NULL);
    g_object_unref(binary);
    g_object_unref(smooth);
    g_object_unref(grey);
    g_object_unref(mask);
    g_object_unref(in);
    vips_shutdown();
    return 0;
}
