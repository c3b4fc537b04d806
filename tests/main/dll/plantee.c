/* DLL posée à côté de l'exécutable sous le nom d'une DLL chargée à l'exécution : si elle est
   chargée, elle laisse une marque à son nom dans le dossier VELMORA_MARQUES. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD raison, LPVOID reserve) {
    (void)reserve;
    if (raison != DLL_PROCESS_ATTACH) return TRUE;
    char dossier[MAX_PATH];
    char module[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("VELMORA_MARQUES", dossier, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return TRUE;
    if (GetModuleFileNameA(instance, module, MAX_PATH) == 0) return TRUE;
    const char* nom = module;
    for (const char* c = module; *c; ++c)
        if (*c == '\\' || *c == '/') nom = c + 1;
    char marque[2 * MAX_PATH + 16];
    wsprintfA(marque, "%s\\%s.charge", dossier, nom);
    HANDLE f = CreateFileA(marque, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    return TRUE;
}
