/* make_zip: writes a ZIP archive for the Wine cases through libzip (a Linux program).
     make_zip OUT.zip NAME CONTENT [NAME CONTENT ...]
   A NAME ending in "/" is a folder (its CONTENT is ignored). Members are stored uncompressed, so
   a case can damage a member by changing a byte of its content inside the archive. */
#include <stdio.h>
#include <string.h>
#include <zip.h>

int main(int argc, char** argv) {
    if (argc < 2 || argc % 2 != 0) {
        fprintf(stderr, "usage: make_zip OUT.zip NAME CONTENT [NAME CONTENT ...]\n");
        return 2;
    }
    int code = 0;
    zip_t* archive = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == NULL) {
        fprintf(stderr, "make_zip: cannot create %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; i += 2) {
        const char* name = argv[i];
        const size_t length = strlen(name);
        zip_int64_t index;
        if (length > 0 && name[length - 1] == '/') {
            index = zip_dir_add(archive, name, ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(archive, argv[i + 1], strlen(argv[i + 1]), 0);
            index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(source);
        }
        if (index < 0 || zip_set_file_compression(archive, (zip_uint64_t)index, ZIP_CM_STORE, 0) != 0) {
            fprintf(stderr, "make_zip: cannot add %s: %s\n", name, zip_strerror(archive));
            zip_discard(archive);
            return 1;
        }
    }
    if (zip_close(archive) != 0) {
        fprintf(stderr, "make_zip: cannot write %s: %s\n", argv[1], zip_strerror(archive));
        zip_discard(archive);
        return 1;
    }
    return 0;
}
