// The exported C functions of libVEXAClient.so are defined in this folder.
// Each catches every exception and turns it into its failure value: nothing
// thrown inside the library crosses the export boundary.
