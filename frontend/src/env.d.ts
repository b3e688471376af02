declare const __CANTORA_WEB_HOST__: string;
