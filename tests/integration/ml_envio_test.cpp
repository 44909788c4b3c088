// Tests of the ml_envio step arrive with it.
