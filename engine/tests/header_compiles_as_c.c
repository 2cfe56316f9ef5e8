/* Built as C: the public header must be valid C, and the library callable from it. */
#include <stdio.h>

#include "dravix/zef.h"

static void OnEvent(ZefEvent event) { (void)event; }

int main(void) {
    ZefCallback callback = OnEvent;
    (void)callback;
    ZefOpen();
    ZefNewFile();
    int ok = ZefGetNTones() == 8 && ZefGetCCDFLength() == 151;
    ZefClose();
    if (!ok) {
        fprintf(stderr, "unexpected defaults\n");
        return 1;
    }
    return 0;
}
