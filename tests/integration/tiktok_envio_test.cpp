// Tests of the tiktok_envio step arrive with it.
