// Tests of the shein_envio step arrive with it.
